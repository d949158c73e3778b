#!/bin/sh
# Usage: provision-brimvale.sh GAME_FOLDER [SETUP_FILE]
# Sets up a Brimvale Hoard game folder from one file, as a container's or a new machine's
# provisioning step: the node table's folder is made, BRIMVALE.CFG and DOORINFO.DAT are
# written through the setup screen's rules, and --check says whether the game is ready.
# The exit status is bh_setup's: 0 ready, 1 an error (told on standard error).
set -eu
game=$1
setup=${2:-/usr/share/doc/brimvale-tools/docs/examples/brimvale-32-nodes.ini}
case $setup in /*) ;; *) setup=$PWD/$setup ;; esac

mkdir -p "$game/nodes"   # setting 11 of the file: NODES\ (a folder is never made by bh_setup)
cd "$game"
bh_setup --import "$setup"
bh_setup --check
