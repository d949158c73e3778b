#!/usr/bin/env bash
# The monthly event of docs/examples (the script trophix(1) and the README show), run with the
# built trophix over three months: the champions of each month entered once, last month's
# backup moved aside, a month without a new champion line told and not entered, a refusal
# passed on as trophix's status, and a folder that is not there stopping everything.
# Usage: monthly_event.sh TROPHIX SCRIPT
set -u
TROPHIX=$(realpath "$1")
SCRIPT=$(realpath "$2")
work=$(mktemp -d /tmp/trophix-monthly-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" && ln -s "$TROPHIX" "$work/bin/trophix"
export PATH=$work/bin:$PATH TZ=UTC0
fail=0
complain() { echo "FAIL: $*"; fail=1; }
game=$work/riddle
mkdir "$game"
head -c 90 /dev/zero >"$game/RIDDLE.CHP"
run() { sh "$SCRIPT" "$@"; }

# Month 1: the line from CHAMPIONS.TXT.
echo "Sam Spade, 1234.5, Ada Lovelace, 98765" >"$game/CHAMPIONS.TXT"
run "$game"; status=$?
[ $status = 0 ] || complain "month 1 ended with $status"
[ "$(head -c 9 "$game/RIDDLE.CHP")" = "Sam Spade" ] || complain "month 1 not entered"
[ -f "$game/RIDDLE.OLD" ] && [ -f "$game/CHAMPIONS.USED" ] && [ ! -e "$game/CHAMPIONS.TXT" ] ||
  complain "month 1: backup or CHAMPIONS.USED missing"
grep -q "champions entered: Sam Spade" "$game/trophix.log" || complain "month 1 not logged"
cp "$game/RIDDLE.CHP" "$work/month1.chp"

# Month 2 without a new line: told, nothing touched.
cp -r "$game" "$work/before"
run "$game"; status=$?
[ $status = 66 ] || complain "a month without CHAMPIONS.TXT ended with $status"
grep -q "no CHAMPIONS.TXT" "$game/trophix.log" || complain "a month without CHAMPIONS.TXT not logged"
diff -r -x trophix.log "$work/before" "$game" >/dev/null || complain "a month without CHAMPIONS.TXT changed files"

# Month 2 from the board's event, the line as an argument: last month's backup moves aside.
run "$game" "Bo Peep, 7, Ada Lovelace, 98765"; status=$?
[ $status = 0 ] || complain "month 2 ended with $status"
[ "$(head -c 7 "$game/RIDDLE.CHP")" = "Bo Peep" ] || complain "month 2 not entered"
cmp -s "$game/RIDDLE.OLD" "$work/month1.chp" || complain "month 2's backup is not month 1's file"
[ "$(ls "$game" | grep -c '^RIDDLE\.OLD\.')" = 1 ] || complain "month 1's backup not moved aside"

# A refusal (a line without three commas) is passed on and nothing is entered.
echo "Sam Spade, 1234.5" >"$game/CHAMPIONS.TXT"
run "$game"; status=$?
[ $status = 64 ] || complain "a bad champion line ended with $status"
[ -f "$game/CHAMPIONS.TXT" ] || complain "a refused CHAMPIONS.TXT was marked used"
grep -q "status 64: nothing entered" "$game/trophix.log" || complain "the refusal not logged"
[ "$(ls "$game" | grep -c '^RIDDLE\.OLD\.')" = 2 ] || complain "a backup moved aside over an earlier one"

# A folder that is not there: nothing runs, not even in the folder the job started in.
mkdir "$work/elsewhere" && cp "$game/RIDDLE.CHP" "$work/elsewhere/"
(cd "$work/elsewhere" && sh "$SCRIPT" "$work/no-such-folder" "a, 1, b, 2" 2>/dev/null); status=$?
[ $status != 0 ] || complain "a missing folder ended with 0"
[ ! -e "$work/elsewhere/RIDDLE.OLD" ] && [ ! -e "$work/elsewhere/trophix.log" ] ||
  complain "a missing folder ran trophix elsewhere"
exit $fail
