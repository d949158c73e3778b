#!/bin/sh
# Usage: check-debian-files.sh SOURCE_DIR VERSION
# debian/ agrees with the rest of the tree: the changelog's version is the project's
# (the programs' --version), debian/copyright carries LICENSE's text, and Build-Depends
# names the packages of debian-build-packages.txt (less g++ and make, which every Debian
# build has through build-essential) and nothing of the test list.
set -u
src=$1
version=$2
status=0
problem() { echo "check-debian-files: $*"; status=1; }

changelog_version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$src/debian/changelog")
[ "$changelog_version" = "$version" ] ||
  problem "debian/changelog is at $changelog_version, the project at $version (project(VERSION) in CMakeLists.txt)"

# The licence paragraph of debian/copyright (after the last "License: Expat"), unfolded,
# against LICENSE from its permission text on.
awk '/^License: Expat$/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; i++) print line[i] }' \
    "$src/debian/copyright" | sed -e 's/^ //' -e 's/^\.$//' >"${TMPDIR:-/tmp}/copyright.$$"
sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | cmp -s - "${TMPDIR:-/tmp}/copyright.$$" ||
  problem "debian/copyright's Expat text differs from LICENSE"
rm -f "${TMPDIR:-/tmp}/copyright.$$"
grep -q "^Copyright: $(sed -n 's/^Copyright (c) //p' "$src/LICENSE")$" "$src/debian/copyright" ||
  problem "debian/copyright's Copyright line differs from LICENSE's"

# Build-Depends, one name a line, versions dropped.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$src/debian/control" | sed -e 's/^Build-Depends://' |
  grep -v '^[A-Z]' | tr ',' '\n' | sed -e 's/(.*)//' -e 's/ //g' | grep -v '^$' | sort)
wanted=$( (echo debhelper-compat; sed 's/#.*//' "$src/debian-build-packages.txt" | grep -Ev '^ *(g\+\+|make)? *$') |
  sed 's/ //g' | sort)
[ "$build_depends" = "$wanted" ] ||
  problem "Build-Depends ($(echo $build_depends)) is not debian-build-packages.txt ($(echo $wanted))"
for p in $(sed 's/#.*//' "$src/debian-test-packages.txt"); do
  echo "$build_depends" | grep -qx "$p" && problem "Build-Depends names $p of the test list"
done
exit $status
