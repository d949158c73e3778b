#!/bin/sh
# Usage: check-zip.sh WINDOWS_BUILD LINUX_BUILD
# The Windows zip WINDOWS_BUILD/brimvale-tools-VERSION-win64.zip as a sysop gets it: its
# files, the programs stripped and carrying their version resource and manifest; unpacked
# into a folder with blanks in its name, each program's --version run from there under
# wine, and bh_setup.exe's typical run in a game folder without a screen library (the one
# beside bh_setup.exe must be used). wine runs with the prefix of WINDOWS_BUILD (start
# `wineserver -p` for it first); the typical run is LINUX_BUILD's setup_wine_tests. Ends
# with "N passed, M failed".
set -u
windows_build=$(realpath "$1") linux_build=$(realpath "$2")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
zip="$windows_build/brimvale-tools-$version-win64.zip"
[ -n "$version" ] && [ -f "$zip" ] || { echo "no zip $zip: run make package-windows"; exit 1; }
export WINEPREFIX="$windows_build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# A short folder: the library's full name beside bh_setup.exe must stay within 78 characters.
work=$(mktemp -d /tmp/bwz.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
folder="$work/Brimvale Tools"
mkdir "$folder"
(cd "$folder" && cmake -E tar xf "$zip") && [ -f "$folder/bh_setup.exe" ] || { echo "cannot unpack $zip"; exit 1; }

# Exactly these files, at the top of the zip (no folder of its own: Windows' "Extract All"
# makes one named after the zip).
expected=$(cd "$(dirname "$0")/../.." && {
  printf '%s\n' trophix.exe bh_setup.exe slbtool.exe BRIMVALE.SLB README.txt LICENSE.txt screens/README.txt \
    docs/index.html docs/screens-preview.txt docs/trophix.txt docs/bh_setup.txt docs/slbtool.txt
  for f in docs/*.md; do echo "docs/$(basename "$f" .md).html"; done
  for f in setup/screens/*.scr; do echo "screens/$(basename "$f")"; done
} | sort)
actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
if [ "$actual" = "$expected" ]; then
  pass "the zip holds the $(echo "$actual" | wc -l) expected files"
else
  fail "the zip's files differ from the expected ones:"
  printf '%s\n' "$expected" > "$work/expected"; printf '%s\n' "$actual" > "$work/actual"
  diff -u "$work/expected" "$work/actual"
fi

for program in trophix bh_setup slbtool; do
  exe="$folder/$program.exe"
  headers=$(x86_64-w64-mingw32-objdump -h "$exe")
  if printf '%s\n' "$headers" | grep -q '\.debug_'; then fail "$program.exe is not stripped"; else pass "$program.exe is stripped"; fi
  # In the resource directory: type 0x10 (the version) and type 0x18 (the manifest).
  resources=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/The .rsrc Resource Directory section/,/Resources start/p')
  if printf '%s\n' "$resources" | grep -q 'Entry: ID: 0x000010' && printf '%s\n' "$resources" | grep -q 'Entry: ID: 0x000018'; then
    pass "$program.exe has its version resource and manifest"
  else
    fail "$program.exe lacks its version resource or manifest"
  fi
  strings -el "$exe" | grep -qx "$version" && strings -el "$exe" | grep -qx "$program.exe" \
    && pass "$program.exe's version resource says $version" || fail "$program.exe's version resource lacks $version"
  out=$(cd "$folder" && wine "$exe" --version </dev/null 2>&1)
  if [ "$out" = "$program (brimvale-tools) $version" ]; then
    pass "$program.exe --version from \"$folder\""
  else
    fail "$program.exe --version from \"$folder\" gave: $out"
  fi
done

# The typical run: the game folder has no BRIMVALE.SLB.
log="$work/typical_run.log"
if BRIMVALE_UNPACKED_ZIP="$folder" BRIMVALE_WINDOWS_BUILD="$windows_build" LANG=C.UTF-8 \
     "$linux_build/tests/setup_wine_tests" --gtest_filter='WineTypicalRun.FromTheUnpackedZip*' >"$log" 2>&1 &&
   grep -q '^\[  PASSED  \] 1 test' "$log" && ! grep -q SKIPPED "$log"; then
  pass "bh_setup.exe's typical run with the library beside it"
else
  fail "bh_setup.exe's typical run with the library beside it:"
  cat "$log"
fi

echo "Windows zip $(basename "$zip"): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
