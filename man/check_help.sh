#!/bin/sh
# Usage: check_help.sh PROGRAM... -- the programs' --help share one layout, the one their
# manual pages' SYNOPSIS follows: "Usage: NAME" first, "  NAME --help" and
# "  NAME --version" lines, "See NAME(1)." last; exit status 0, nothing on standard error.
status=0
for program in "$@"; do
  name=$(basename "$program")
  out=$(LANG=C.UTF-8 "$program" --help 2>"${TMPDIR:-/tmp}/check_help.$$")
  code=$?
  err=$(cat "${TMPDIR:-/tmp}/check_help.$$"); rm -f "${TMPDIR:-/tmp}/check_help.$$"
  problem=""
  [ $code -eq 0 ] || problem="$problem exit status $code;"
  [ -z "$err" ] || problem="$problem standard error: $err;"
  case $(printf '%s\n' "$out" | head -n 1) in
    "Usage: $name"|"Usage: $name "*) ;;
    *) problem="$problem first line not \"Usage: $name ...\";" ;;
  esac
  printf '%s\n' "$out" | grep -q "^  $name --help  " || problem="$problem no \"  $name --help\" line;"
  printf '%s\n' "$out" | grep -q "^  $name --version  " || problem="$problem no \"  $name --version\" line;"
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "See $name(1)." ] || problem="$problem last line not \"See $name(1).\";"
  if [ -n "$problem" ]; then
    echo "$name --help:$problem"
    printf '%s\n' "$out"
    status=1
  fi
done
exit $status
