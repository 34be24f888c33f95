#!/usr/bin/env bash
# Runs every fuzz target for as long as asked, at most JOBS at a time, and
# reports the inputs that crashed, hung or broke an invariant.
#
#   run-all.sh BUILD SECONDS JOBS
#
# BUILD is the kit's build folder (already built, its Wine prefix set up).
# Findings are kept under BUILD/fuzz-findings/<target>/. The exit status is
# 0 when no target found anything.
set -u
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-600}
jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
findings=$build/fuzz-findings
rm -rf "$findings"
mkdir -p "$findings"

winpath() { echo "Z:$1" | tr / '\\'; }

tasks=()
for t in storedform filelist; do
  seeds="$here/seeds/$t $here/regressions/$t"
  [ "$t" = storedform ] && seeds="$seeds $(ls "$src"/src/project/*.txt | tr '\n' ' ')"
  tasks+=("native $t $seeds")
done
for t in ArchivePrefixAndHeaderChain ExtractionOfEveryEntry SelfExtractRecordAndChecksum CommandLine LanguageTables; do
  tasks+=("wine readers FuzzReaders.$t")
done
tasks+=("wine record FuzzRecord.CompletionAfterRestartReadsTheRecord")

run_task() {
  set -- $1
  kind=$1
  if [ "$kind" = native ]; then
    t=$2
    shift 2
    "$here/run-native.sh" "$build/tests/fuzz/native/fuzz_$t" "$seconds" "$findings/native_$t" "$@" \
      > "$findings/native_$t.log" 2>&1
    rc=$?
    echo "native $t: $(tail -n 1 "$findings/native_$t.log")"
  else
    prog=$2 filter=$3
    log=$findings/$filter.log
    FUZZ_SECONDS=$seconds FUZZ_SEED=time FUZZ_FINDINGS="$(winpath "$findings/wine")" KIT_TEST_DATA="$here" \
      timeout $((seconds + 600)) "$build/wine-run.sh" "$build/tests/fuzz/fuzz_test_$prog.exe" \
      --gtest_color=no "--gtest_filter=$filter" > "$log" 2>&1
    rc=$?
    echo "wine $filter: $(grep -a '^fuzz ' "$log" | tail -n 1) (status $rc)"
  fi
  return $rc
}
export -f run_task
export here build seconds findings
export -f winpath

printf '%s\n' "${tasks[@]}" | xargs -P "$jobs" -I{} bash -c 'run_task "{}"'
status=$?
echo
if [ -n "$(find "$findings" -path '*/findings/*' -type f -o -path "$findings/wine/*" -type f | head -n 1)" ] || [ $status != 0 ]; then
  echo "Inputs that found a fault:"
  find "$findings" \( -path '*/findings/*' -o -path "$findings/wine/*" \) -type f | sed 's/^/  /'
  echo "Keep the ones that show a fault mended in tests/fuzz/regressions/<target>/."
  exit 1
fi
echo "No target found anything in $seconds s each."
