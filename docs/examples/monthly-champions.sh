#!/bin/sh
# monthly-champions: a month's champions into one door game's champion file, for a board's
# monthly event or a cron job.
#
#   monthly-champions FOLDER "Monthly Name, Score, All-Time Name, Score"
#   monthly-champions FOLDER            (the line is read from FOLDER/CHAMPIONS.TXT)
#
# trophix only records champions; it does not work out who won. Read the month's champion and
# the all-time champion from the game's score bulletin or score list (Brimvale Hoard: the
# bulletin of setting 7, BRIMVALE.BUL) before the game starts the new month, and pass them on
# (from the board's event) or write them as one line into CHAMPIONS.TXT.
#
# Last month's backup (NAME.OLD) is moved aside as NAME.OLD.<date>, so that trophix can keep
# this month's. After the champions are entered, CHAMPIONS.TXT becomes CHAMPIONS.USED: a month
# without a new file is told in the log, never entered twice. Everything goes to
# FOLDER/trophix.log. Exit status: trophix's (0: entered; see trophix(1)), 66 when there is
# no champion line, non-zero when FOLDER cannot be entered (then nothing runs anywhere else).
set -eu
folder=${1:?usage: monthly-champions FOLDER [CHAMPION LINE]}
cd "$folder"
log=$PWD/trophix.log
stamp=$(date +%Y%m%d-%H%M%S)

if [ $# -ge 2 ]; then
  line=$2
elif [ -f CHAMPIONS.TXT ]; then
  line=$(cat CHAMPIONS.TXT)
else
  echo "$stamp no CHAMPIONS.TXT in $PWD: nothing entered" >>"$log"
  exit 66
fi

# The backup of each champion file, in any letter case; never over an earlier one.
for chp in *.[Cc][Hh][Pp]; do
  for old in "${chp%????}".[Oo][Ll][Dd]; do
    aside=$old.$stamp
    if [ -e "$aside" ]; then aside=$aside-$$; fi
    if [ -f "$old" ]; then mv "$old" "$aside"; fi
  done
done

status=0
trophix "$line" >>"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
  if [ $# -lt 2 ]; then mv CHAMPIONS.TXT CHAMPIONS.USED; fi
  echo "$stamp champions entered: $line" >>"$log"
else
  echo "$stamp trophix ended with status $status: nothing entered" >>"$log"
fi
exit "$status"
