#!/bin/sh
# Lays out a demo game folder for bh_setup: the compiled screen library, unless the folder
# already has a BRIMVALE.SLB in any letter case (a game's own library is never replaced).
# Usage: prepare.sh BUILD_DIR GAME_DIR. An existing configuration or node table is kept.
set -e
build=$1 game=$2
mkdir -p "$game"
for f in "$game"/*; do
  case $(basename "$f" | tr 'a-z' 'A-Z') in
    BRIMVALE.SLB)
      echo "$f is there already: kept, and bh_setup uses it."
      exit 0 ;;
  esac
done
cp "$build/BRIMVALE.SLB" "$game/BRIMVALE.SLB"
echo "Copied $build/BRIMVALE.SLB into $game (it had no screen library)."
