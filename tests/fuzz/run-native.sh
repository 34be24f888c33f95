#!/usr/bin/env bash
# Runs one native fuzz target: first once over its seeds and every input that
# ever found a fault, then fuzzing from them for the time given.
#
#   run-native.sh BINARY SECONDS WORKDIR SEED...
#
# A SEED is a file or a folder of files. WORKDIR is emptied and receives the
# corpus the run grows (corpus/) and every input that crashed, hung, ran out
# of memory or broke an invariant (findings/). The exit status is 0 when
# nothing was found.
set -u
if [ $# -lt 3 ]; then
  echo "usage: $0 BINARY SECONDS WORKDIR SEED..." >&2
  exit 2
fi
bin=$1 seconds=$2 work=$3
shift 3
name=$(basename "$bin")
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
for s in "$@"; do
  if [ -d "$s" ]; then
    find "$s" -maxdepth 1 -type f -exec cp {} "$work/corpus/" \;
  elif [ -f "$s" ]; then
    cp "$s" "$work/corpus/"
  fi
done
if [ -z "$(ls -A "$work/corpus")" ]; then
  echo "$name: no seeds" >&2
  exit 2
fi
opts=(-timeout=10 -rss_limit_mb=2048 -max_len=262144 -print_final_stats=0 "-artifact_prefix=$work/findings/")

# The readers run on the main thread of a Windows program, whose stack is
# far smaller than a Linux one: the targets get no more.
ulimit -s 1024

status=0
echo "$name: replaying $(ls "$work/corpus" | wc -l) seeds and regression inputs"
"$bin" "${opts[@]}" -runs=0 "$work/corpus" > "$work/replay.log" 2>&1 || status=1
if [ "$status" = 0 ] && [ "$seconds" -gt 0 ]; then
  echo "$name: fuzzing for $seconds s"
  "$bin" "${opts[@]}" -max_total_time="$seconds" "$work/corpus" > "$work/fuzz.log" 2>&1 || status=1
fi
found=$(ls -A "$work/findings")
if [ "$status" != 0 ] || [ -n "$found" ]; then
  echo "$name: FOUND a fault; inputs kept in $work/findings:" >&2
  ls -l "$work/findings" >&2
  tail -n 40 "$work"/*.log >&2
  exit 1
fi
runs=$(grep -ho 'Done [0-9]* runs in [0-9]* second' "$work/fuzz.log" 2>/dev/null | tail -n 1)
echo "$name: nothing found (${runs:-replay only})"
