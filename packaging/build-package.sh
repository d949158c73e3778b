#!/bin/sh
# Usage: build-package.sh OUT_FOLDER
# Builds the Debian package with `dpkg-buildpackage -us -uc -b` (debian/) and leaves the
# .deb, its -dbgsym .deb, .buildinfo and .changes in OUT_FOLDER. dpkg-buildpackage writes
# them beside the tree it builds, so it builds a copy of this tree made inside OUT_FOLDER:
# the folder that holds the clone gets nothing. The copy has the files git knows (tracked,
# or new and not ignored), or outside git everything but the build folders.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$out/source
tree=$work/brimvale-tools
rm -rf "$work"
mkdir -p "$tree"
rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes

if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [ "$(git -C "$src" rev-parse --show-toplevel)" = "$src" ]; then
  # A file deleted but not yet committed is still listed: only the ones there are copied.
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done; true' sh |
    tar --null -T - -cf -) | tar -C "$tree" -xf -
else
  (cd "$src" && tar --exclude=./.git --exclude='./build' --exclude='./build-*' \
    --exclude=./demo/game --exclude='./obj-*' -cf - .) | tar -C "$tree" -xf -
fi

(cd "$tree" && dpkg-buildpackage -us -uc -b -Jauto)
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out"/
rm -rf "$work"
ls -l "$out"/*.deb
