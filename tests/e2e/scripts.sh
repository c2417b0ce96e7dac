#!/usr/bin/env bash
# What a shell script does with a run: the bad-file list read back with grep and xargs, and the
# test for "bad files found" that the README and the manual page give, on bad, good and failed
# runs. Usage: scripts.sh QUILLBROOK WVFIXTURES
set -euo pipefail
qb=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The test the documentation gives, word for word but for the program's path and the folder,
# in a shell that does not stop at a failing command.
verdict() (
  set +e
  cd "$work"
  "$qb" "$1" >qb.log 2>&1
  case $? in
    0) grep -q '^\* ' qb.log && echo "bad files found" ;;
    2) echo "quillbrook could not run; see qb.log" ;;
    *) echo "quillbrook was stopped" ;;
  esac
)

# A library with bad files under names a shell must quote: blanks, quotes, a dollar sign, a
# leading dash, letters beyond ASCII; and files named like the summary's lines.
lib="$work/my music"
"$fixtures" kinds "$lib" >/dev/null
for name in "it's \"odd\" \$HOME.wv" "-dash.wv" "Ünïcødé.wv"; do
  cp "$lib/wrong-md5.wv" "$lib/$name"
done
mkdir "$lib/* 3 files are bad."
cp "$lib/int16.wv" "$lib/* 3 files are bad./* 1 file is bad.wv"

[ "$(verdict "$lib")" = "bad files found" ] || fail "bad library: $(cat "$work/qb.log")"
list="$lib/BadFiles.txt"
[ -f "$list" ] || fail "no list"
! grep -q $'\r' "$list" || fail "a line of the list ends in CR LF"
summary=$(sed -n 's/^\* \([0-9]*\) files\{0,1\} \(is\|are\) bad\.$/\1/p' "$work/qb.log")
paths=$(grep -c '\.wvc\{0,1\}$' "$list")
[ "$paths" = "$(grep -vc '^#' "$list")" ] || fail "a record's path does not end in .wv: $(cat "$list")"
[ "$paths" = "$summary" ] || fail "$paths paths listed, the summary says $summary"
for name in "it's \"odd\" \$HOME.wv" "-dash.wv" "Ünïcødé.wv"; do
  grep -qxF "$lib/$name" "$list" || fail "not listed as it is named: $name"
done
# Every path names a file that is there, whatever its name.
grep -v '^#' "$list" | xargs -d '\n' ls -d -- >/dev/null || fail "xargs -d '\n' ls fails on the list"
[ "$(grep -v '^#' "$list" | xargs -d '\n' cat -- | wc -c)" -gt 0 ] || fail "xargs read nothing"

good="$work/good"
mkdir "$good"
cp "$lib/int16.wv" "$lib/* 3 files are bad./* 1 file is bad.wv" "$good/"
[ "$(verdict "$good")" = "" ] || fail "good library: $(cat "$work/qb.log")"
[ "$(verdict "$work/no such folder")" = "quillbrook could not run; see qb.log" ] ||
  fail "missing folder: $(cat "$work/qb.log")"

# Stopped by a timeout, as from cron: neither "ran" nor "could not run", and it says so.
slow="$work/slow"
mkdir "$slow"
"$fixtures" corpus "$work/one" 1 60 24 >/dev/null
for i in $(seq 10 49); do ln "$work/one/"*.wv "$slow/$i.wv"; done
status=0
timeout --preserve-status 1 "$qb" "$slow" >"$work/qb.log" 2>&1 || status=$?
[ "$status" = 143 ] || fail "a run stopped by SIGTERM gave $status"
grep -q '^Interrupted' "$work/qb.log" || fail "a stopped run did not say so: $(tail -3 "$work/qb.log")"
echo "scripts: the list and the documented test work from a shell"
