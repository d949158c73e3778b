#!/usr/bin/env bash
# Fails or kills the real trophix at each system call of its work, and fills a disk under it;
# after every run one checker looks at the game folder:
#   - RIDDLE.CHP holds the whole old file or the whole new record, with the old owner and mode;
#   - status 0: new record, RIDDLE.OLD = old file with its owner and mode, no temporary file,
#     the completion line printed;
#   - status 1: old file, no backup, no temporary file (unless the message says it could not be
#     removed), a message, no completion line;
#   - killed: RIDDLE.OLD, where present, is the old file; a new record never stands without it;
#     and a next run (after the sysop removes the backup) completes and removes the leftovers.
# Usage: faults.sh PATH-TO-TROPHIX. Needs root (owners, mounts) and strace; else skipped (77).
set -u
TROPHIX=$(realpath "$1")
SELF=$(realpath "$0")
[ "$(id -u)" = 0 ] || { echo "skipped: needs root"; exit 77; }
command -v strace >/dev/null || { echo "skipped: needs strace"; exit 77; }
# LeakSanitizer does not work under ptrace.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export TZ=UTC0
ARGS=("Bob Smith," "12.5," "Al," "7")
UIDGID=1234:5678
MODE=640

# ---- the table: system call, fault, optional second injection ------------------------------
# Each row is tried at every occurrence of the call in a clean run, counted from the first call
# of the program's own work (the loader's calls before it are left alone).
FAULT_TABLE="
openat      EACCES
openat      EMFILE
flock       ENOLCK
flock       EAGAIN
newfstatat  EIO
getdents64  EIO
read        EIO
write       ENOSPC
write       EIO
fchown      EPERM
fchmod      EPERM
fsync       EIO
close       EIO
linkat      EPERM
linkat      EMLINK
linkat      EEXIST
linkat      EIO
renameat    EXDEV
renameat    EIO
renameat    EXDEV      unlinkat:error=EIO:when=1
renameat    EXDEV      unlinkat:error=EIO:when=2
linkat      EPERM      fsync:error=EIO:when=2
fsync       EIO        renameat:error=EIO:when=2
"

fail=0
complain() { echo "FAIL [$ROW]: $*"; fail=1; }

make_old() {  # DIR: a game folder with the old champion file, longer than its record
  mkdir -p "$1"
  awk 'BEGIN { for (i = 0; i < 97; i++) printf "%c", 65 + (i * 7) % 26 }' >"$1/RIDDLE.CHP"
  chown $UIDGID "$1/RIDDLE.CHP" && chmod $MODE "$1/RIDDLE.CHP"
}

same_owner_mode() {  # FILE
  [ "$(stat -c '%u:%g %a' "$1")" = "$UIDGID $MODE" ]
}

# check DIR STATUS OUTFILE: the invariant after one run.
check() {
  local dir=$1 rc=$2 out=$3
  local chp=$dir/RIDDLE.CHP bak=$dir/RIDDLE.OLD
  local temps
  temps=$(find "$dir" -maxdepth 1 -name 'TROPHIX-*.TMP' | wc -l)
  if [ ! -f "$chp" ] || [ -L "$chp" ]; then complain "RIDDLE.CHP missing (rc=$rc)"; return; fi
  local is_old=0 is_new=0
  cmp -s "$chp" "$OLD" && is_old=1
  cmp -s "$chp" "$NEW" && is_new=1
  [ $is_old = 1 ] || [ $is_new = 1 ] || complain "RIDDLE.CHP is neither old nor new (rc=$rc)"
  same_owner_mode "$chp" || complain "RIDDLE.CHP lost owner or mode: $(stat -c '%u:%g %a' "$chp")"
  if [ -e "$bak" ]; then
    cmp -s "$bak" "$OLD" || complain "RIDDLE.OLD is not the old file (rc=$rc)"
    same_owner_mode "$bak" || complain "RIDDLE.OLD lost owner or mode"
  fi
  local done_line=0
  grep -q $'^Champion data update complete...\r$' "$out" && done_line=1
  case $rc in
    0)
      [ $is_new = 1 ] && [ -e "$bak" ] || complain "status 0 without new record and backup"
      [ "$temps" = 0 ] || complain "status 0 left a temporary file"
      [ $done_line = 1 ] || complain "status 0 without the completion line"
      ;;
    1)
      [ $done_line = 0 ] || complain "failure printed the completion line"
      grep -q -E $'(NOT updated|Program Aborted)\.\.\.\r$' "$out" || complain "failure without closing line"
      grep -q -E ': [A-Z][a-z].*'$'\r$' "$out" || complain "failure without the system's reason"
      if grep -q 'holds the new record' "$out"; then
        [ $is_new = 1 ] && [ -e "$bak" ] || complain "message and files disagree"
      else
        [ $is_old = 1 ] || complain "failure changed RIDDLE.CHP"
        [ ! -e "$bak" ] || grep -q "Cannot remove RIDDLE.OLD" "$out" || complain "failure left RIDDLE.OLD"
      fi
      [ "$temps" = 0 ] || grep -q "Cannot remove TROPHIX-" "$out" || complain "failure left a temporary file"
      ;;
    2)  # standard output lost: the update itself is whole either way
      { [ $is_new = 1 ] && [ -e "$bak" ]; } || { [ $is_old = 1 ] && [ ! -e "$bak" ]; } ||
        complain "lost output with a half update"
      ;;
    137)
      [ $is_old = 1 ] || [ -e "$bak" ] || complain "killed: new record without a backup"
      # The sysop removes the backup and runs again; leftovers must not stop that.
      local before=$dir/.before
      cp -p "$chp" "$before"
      rm -f "$bak"
      (cd "$dir" && "$TROPHIX" "${ARGS[@]}" >"$out.again")
      local again=$?
      [ $again = 0 ] || complain "run after the kill ended with $again"
      cmp -s "$chp" "$NEW" || complain "run after the kill did not write the record"
      cmp -s "$bak" "$before" || complain "run after the kill lost the file it found"
      [ "$(find "$dir" -maxdepth 1 -name 'TROPHIX-*.TMP' | wc -l)" = 0 ] ||
        complain "run after the kill left the killed run's temporary file"
      rm -f "$before"
      ;;
    *) complain "unexpected status $rc" ;;
  esac
}

# ---- the full disk, run inside a private mount namespace (re-entered from below) -------------
if [ "${2:-}" = --full-disk ]; then
  ROW="full disk: $3"; OLD=$4; NEW=$5; mnt=$6
  mount -t tmpfs -o "$3" tmpfs "$mnt" || { echo "FAIL: cannot mount tmpfs"; exit 1; }
  make_old "$mnt/game"
  i=0
  while dd if=/dev/zero of="$mnt/filler$i" bs=4096 count=4 2>/dev/null; do i=$((i + 1)); done
  (cd "$mnt/game" && "$TROPHIX" "${ARGS[@]}" >"$mnt/../out.txt")
  rc=$?
  [ $rc = 1 ] || complain "a full disk gave status $rc"
  grep -q 'No space left on device' "$mnt/../out.txt" || complain "no ENOSPC message"
  check "$mnt/game" $rc "$mnt/../out.txt"
  umount "$mnt"
  exit $fail
fi

work=$(mktemp -d /tmp/trophix-faults-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
OLD=$work/old.chp
NEW=$work/new.chp

# A clean run gives the new record and the list of calls to fail.
make_old "$work/clean"
cp -p "$work/clean/RIDDLE.CHP" "$OLD"
(cd "$work/clean" && strace -f -o "$work/trace" "$TROPHIX" "${ARGS[@]}" >"$work/out")
ROW=clean
[ $? = 0 ] || { echo "FAIL: the clean run failed"; cat "$work/out"; exit 1; }
cp "$work/clean/RIDDLE.CHP" "$NEW"
check "$work/clean" 0 "$work/out"

# Calls of the program's own work, one per line with its number among calls of that name
# counted from the start of the process: "name number".
awk '{ sub(/^[0-9]+ +/, ""); if ($0 !~ /^[a-z0-9_]+\(/) next; name = $0; sub(/\(.*/, "", name)
       if (!started && $0 ~ /^ioctl\(1, TCGETS/) started = 1
       seen[name]++
       if (started && name != "exit_group") print name, seen[name] }' "$work/trace" >"$work/calls"
[ -s "$work/calls" ] || { echo "FAIL: no calls found in the clean trace"; exit 1; }
# The durability points: the new file reaches the disk before the link and rename, the folder after.
order=$(awk '$1 ~ /^(fsync|linkat|renameat)$/ { printf "%s ", $1 }' "$work/calls")
[ "$order" = "fsync linkat renameat fsync " ] || { echo "FAIL: flush order is '$order'"; exit 1; }

run=0
inject() {  # FAULT [SECOND-FAULT]: one run with the injections, then the checker
  run=$((run + 1))
  local dir=$work/run$run
  make_old "$dir"
  local extra=()
  [ -n "${2:-}" ] && extra=(-e "inject=$2")
  { (cd "$dir" && strace -f -o "$work/strace.log" -e "inject=$1" "${extra[@]}" \
     "$TROPHIX" "${ARGS[@]}" >"$work/out$run" 2>"$work/err$run"); } 2>/dev/null
  local rc=$?
  grep -q 'INJECTED\|killed by SIGKILL' "$work/strace.log" || complain "nothing was injected"
  check "$dir" $rc "$work/out$run"
  rm -rf "$dir"
}

# Errors: every row of the table at every occurrence of its call.
while read -r call fault second; do
  [ -n "$call" ] || continue
  while read -r name n; do
    [ "$name" = "$call" ] || continue
    ROW="$call $fault #$n ${second:-}"
    inject "$call:error=$fault:when=$n" "$second"
  done <"$work/calls"
done <<<"$FAULT_TABLE"

# Kills: before every call of the program's work.
while read -r name n; do
  ROW="kill at $name #$n"
  inject "$name:signal=KILL:when=$n"
done <"$work/calls"

# A really full disk: no room for the data, and no inode for the new file.
for options in size=64k nr_inodes=8; do
  mkdir -p "$work/mnt"
  unshare -m --propagation private bash "$SELF" "$TROPHIX" --full-disk "$options" "$OLD" "$NEW" \
    "$work/mnt" || fail=1
done

echo "$run injected runs checked"
exit $fail
