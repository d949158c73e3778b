#!/bin/sh
# Usage: check_pages.sh FOLDER PAGE... -- every page formats without a single groff warning
# (-ww: all warnings), and renders for a terminal with groff and with man -l.
folder=$1
shift
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed (Debian: groff-base)"
  exit 77
fi
status=0
for page in "$@"; do
  file=$folder/$page
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$file" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: groff warnings:"
    echo "$warnings"
    status=1
  fi
  if ! LC_ALL=C.UTF-8 groff -man -Tutf8 "$file" >/dev/null 2>&1; then
    echo "$page: groff -man -Tutf8 failed"
    status=1
  fi
  if command -v man >/dev/null 2>&1; then
    out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$file" 2>&1 </dev/null)
    if [ $? -ne 0 ] || [ -z "$out" ]; then
      echo "$page: man -l failed"
      echo "$out"
      status=1
    fi
  fi
done
exit $status
