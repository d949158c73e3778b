#!/bin/sh
# Lays out a demo game folder for bh_setup: the compiled screen library.
# Usage: prepare.sh BUILD_DIR GAME_DIR. An existing configuration or node table is kept.
set -e
build=$1 game=$2
mkdir -p "$game"
cp "$build/BRIMVALE.SLB" "$game/BRIMVALE.SLB"
