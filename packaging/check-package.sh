#!/bin/sh
# Usage: check-package.sh PACKAGE.deb
# Checks the Debian package the way a packager and a sysop would meet it: lintian, its
# fields, that Depends names no library of the tests, its files, and its programs run from
# a copy unpacked into a scratch folder. As root (CI) it is also installed with apt, used,
# purged, and nothing of it may be left behind; elsewhere that part is skipped.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
deb=$1
[ -f "$deb" ] || { echo "check-package: no package $deb" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
fail() { echo "check-package: $*" >&2; exit 1; }
say() { echo "check-package: $*"; }

# lintian, pedantic: any error or warning fails, info tags are shown. Its hardening tags are
# info only, but the three programs are built hardened (debian/rules): one fails here too,
# except hardening-no-fortify-functions for a program that does call fortified functions:
# lintian leaves __memcpy_chk out, and trophix's only ones are memcpy and the stack check.
command -v lintian >/dev/null 2>&1 || fail "lintian is not installed (debian-packaging-packages.txt)"
lintian_out=$(lintian -i -I --pedantic --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian reports errors or warnings:
$lintian_out"
[ -z "$lintian_out" ] || echo "$lintian_out"
lintian_hardening=$(echo "$lintian_out" | grep -E '^[EWIP]: [^ ]+ hardening-' || true)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
echo "$lintian_hardening" >"$scratch/hardening"
while read -r level name tag file; do
  [ -n "$tag" ] || continue
  program=$(echo "$file" | tr -d '[]')
  if [ "$tag" = hardening-no-fortify-functions ] &&
     nm -D --undefined-only "$root/$program" | grep -q '__[a-z]*_chk@'; then
    say "$program calls fortified functions (lintian's hardening-no-fortify-functions does not count __memcpy_chk)"
  else
    fail "$program is not built hardened: $level $name $tag"
  fi
done <"$scratch/hardening"
say "lintian: no error, no warning"

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
say "$package $version, Depends: $depends"
for field in Maintainer Description Section Priority Architecture; do
  [ -n "$(dpkg-deb -f "$deb" $field)" ] || fail "no $field field"
done
[ -n "$depends" ] || fail "no Depends field (dpkg-shlibdeps did not run?)"
# Test libraries, fuzzing and terminal-test libraries have no place in Depends: the
# programs link only the C and C++ runtimes, terminfo and inih.
if echo "$depends" | grep -Eiq 'gtest|gmock|vterm|clang|llvm|asan|ubsan|valgrind|ncursesw|libncurses[0-9]|-dev'; then
  fail "Depends names a library of the tests: $depends"
fi

for f in usr/bin/trophix usr/bin/bh_setup usr/bin/slbtool \
         usr/share/man/man1/trophix.1.gz usr/share/man/man1/bh_setup.1.gz usr/share/man/man1/slbtool.1.gz \
         usr/share/brimvale-tools/BRIMVALE.SLB usr/share/brimvale-tools/screens/s51_setup.scr \
         usr/share/brimvale-tools/screens/README usr/share/doc/brimvale-tools/README.md \
         usr/share/doc/brimvale-tools/docs/trophix.md usr/share/doc/brimvale-tools/docs/screens.md \
         usr/share/doc/brimvale-tools/copyright usr/share/doc/brimvale-tools/changelog.gz; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done
# Nothing of the build or the tests: only programs, data, documentation.
extra=$(cd "$root" && find . -type f | grep -Ev '^\./usr/(bin/(trophix|bh_setup|slbtool)|share/(man/man1/[a-z_]+\.1\.gz|brimvale-tools/.*|doc/brimvale-tools/.*|lintian/overrides/brimvale-tools))$' || true)
[ -z "$extra" ] || fail "unexpected files in the package: $extra"

# The unpacked programs.
for p in trophix bh_setup slbtool; do
  out=$("$root/usr/bin/$p" --version) || fail "$p --version failed"
  [ "$out" = "$p ($package) $version" ] || fail "$p --version said: $out"
done
say "--version of the three programs: $version"

# trophix on a small champion file of The Riddle Foundry (90-byte records).
game=$scratch/riddle
mkdir "$game"
head -c 90 /dev/zero >"$game/RIDDLE.CHP"
(cd "$game" && "$root/usr/bin/trophix" Sam Spade, 1234.5, Ada Lovelace, 98765) >"$scratch/trophix.out" ||
  fail "trophix failed: $(cat "$scratch/trophix.out")"
grep -q 'Champion data update complete' "$scratch/trophix.out" || fail "trophix did not complete"
head -c 90 /dev/zero >"$scratch/old"
cmp -s "$scratch/old" "$game/RIDDLE.OLD" || fail "RIDDLE.OLD is not the old file"
[ "$(head -c 9 "$game/RIDDLE.CHP")" = "Sam Spade" ] || fail "RIDDLE.CHP does not hold the monthly champion"
say "trophix updated a champion file"

# slbtool on the installed library: every screen bh_setup draws is there.
"$root/usr/bin/slbtool" list "$root/usr/share/brimvale-tools/BRIMVALE.SLB" >"$scratch/list" ||
  fail "slbtool list failed"
for n in 51 52 65 66 67 68 69 72 73 74 75 76; do
  grep -Eq "^ +$n  " "$scratch/list" || fail "screen $n is not in the installed library"
done
say "slbtool lists the installed library"

# bh_setup in a game folder without a library, in a pseudo-terminal (script) of 80x25:
# with the unpacked data folder named it draws the setup screen from there (Escape and N
# end it; the time limit ends it in any case); with an empty folder named it stops with its
# message and names both folders.
empty=$scratch/empty
mkdir "$empty" "$scratch/game"
run_bh_setup() {  # DATA_FOLDER OUTPUT, keys from standard input
  (cd "$scratch/game" && BRIMVALE_DATA_DIR=$1 TERM=xterm LANG=C.UTF-8 \
    timeout -k 2 20 script -qec "stty rows 25 cols 80 && exec '$root/usr/bin/bh_setup'" /dev/null) >"$2" 2>&1 || true
}
if command -v script >/dev/null 2>&1; then
  { sleep 4; printf '\033'; sleep 1; printf N; sleep 1; } | run_bh_setup "$root/usr/share/brimvale-tools" "$scratch/drawn"
  grep -q 'Board name' "$scratch/drawn" || fail "bh_setup did not draw from the data folder: $(cat "$scratch/drawn")"
  say "bh_setup draws its screens from the unpacked data folder"
  run_bh_setup "$empty" "$scratch/missing" </dev/null
  grep -q 'BRIMVALE.SLB file does not exist and is needed to run.' "$scratch/missing" ||
    fail "bh_setup without any library did not say so: $(cat "$scratch/missing")"
  grep -q "or in $empty" "$scratch/missing" || fail "bh_setup did not name the folders it looked in"
  say "bh_setup without a library names where it looked"
fi
[ -z "$(ls -A "$scratch/game")" ] || fail "bh_setup wrote into the game folder"

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  say "not root: the install with apt and the purge are skipped"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii'; then
  say "$package is installed on this machine already: the install and purge are skipped"
  exit 0
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$scratch/apt.out" 2>&1 ||
  fail "apt-get install failed: $(cat "$scratch/apt.out")"
files=$(dpkg -L "$package")
[ "$(/usr/bin/bh_setup --version)" = "bh_setup ($package) $version" ] || fail "installed bh_setup --version"
/usr/bin/slbtool list /usr/share/brimvale-tools/BRIMVALE.SLB >/dev/null || fail "installed slbtool list"
if command -v man >/dev/null 2>&1; then
  man -w trophix >/dev/null 2>&1 || fail "man does not find trophix(1)"
fi
say "installed with apt"
# slbtool(1)'s EXAMPLES as written, in a home of their own: look at the installed screens,
# copy the sources, rebuild and show them (the editor and bh_setup lines need a person).
man_page=$here/../man/slbtool.1
sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$man_page" | sed -n '/^\.nf/,/^\.fi/p' |
  sed -e '/^\./d' -e '/^editor /d' -e '/bh_setup/d' -e 's/\\-/-/g' >"$scratch/examples.sh"
[ "$(wc -l <"$scratch/examples.sh")" -ge 5 ] || fail "slbtool(1) EXAMPLES not found: $(cat "$scratch/examples.sh")"
mkdir "$scratch/home"
(cd "$scratch/home" && HOME=$scratch/home sh -e "$scratch/examples.sh") >"$scratch/examples.out" 2>&1 ||
  fail "slbtool(1) EXAMPLES failed: $(cat "$scratch/examples.sh") $(tail -5 "$scratch/examples.out")"
[ -s "$scratch/home/screens/BRIMVALE.SLB" ] || fail "slbtool(1) EXAMPLES built no library"
say "slbtool(1) EXAMPLES work on the installed package"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" >"$scratch/apt.out" 2>&1 ||
  fail "apt-get purge failed: $(cat "$scratch/apt.out")"
left=""
for f in $files; do
  case $f in
    /usr|/usr/bin|/usr/share|/usr/share/doc|/usr/share/man|/usr/share/man/man1|/.) continue ;;
  esac
  # A folder another installed package also holds (lintian's overrides folder) stays.
  if [ -d "$f" ] && dpkg-query -S "$f" >/dev/null 2>&1; then continue; fi
  [ -e "$f" ] && left="$left $f"
done
[ -z "$left" ] || fail "left behind after the purge:$left"
say "purged: nothing left behind"
