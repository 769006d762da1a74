#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), replays every seed corpus, then fuzzes each
# target for a bounded time, several at once. Fails when a target crashes,
# leaks, exceeds its memory or time limits, or finds a broken property.
#
#   bash fuzz/run.sh [SECONDS]
#
# SECONDS of fuzzing per target: the argument, else QIRAVO_FUZZ_SECONDS,
# else 60; 0 only replays the seeds. QIRAVO_FUZZ_BUILD names the build
# folder (default build-fuzz), QIRAVO_FUZZ_JOBS how many targets run at
# once (default: the cores). Findings are kept in <build>/artifacts/<name>/,
# the inputs a run adds in <build>/corpus/<name>/, each log in
# <build>/logs/<name>.log.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QIRAVO_FUZZ_BUILD:-$here/build-fuzz}"
seconds="${1:-${QIRAVO_FUZZ_SECONDS:-60}}"
jobs="${QIRAVO_FUZZ_JOBS:-$(nproc)}"
case "$seconds" in '' | *[!0-9]*) echo "fuzz: seconds must be a whole number" >&2; exit 2 ;; esac

cmake -S "$here/fuzz" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target qv_fuzzers -j "$jobs"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen QIRAVO_AUDIO=clock TMPDIR="$scratch" XDG_RUNTIME_DIR="$scratch"
export QIRAVO_REGISTRY="$scratch/registry" QIRAVO_RUNTIME_DIR="$scratch/run"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Limits for one input: no sound, picture or file needs more.
limits=(-timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=512)

mapfile -t names < "$build/targets.txt"
mkdir -p "$build/logs" "$build/status"
rm -f "$build"/status/*

# Replays the seeds, then fuzzes; writes "ok|FAILED executions" to status/.
run_one() {
  local name="$1" bin="$build/bin/$1" seeds="$here/fuzz/corpus/$1"
  local work="$build/corpus/$1" log="$build/logs/$1.log"
  mkdir -p "$work" "$seeds" "$build/artifacts/$name"
  local result=ok
  if ! "$bin" "${limits[@]}" -runs=0 -artifact_prefix="$build/artifacts/$name/" \
      "$seeds" >"$log" 2>&1; then
    result=FAILED
  elif [ "$seconds" -gt 0 ]; then
    if ! "$bin" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name/" "$work" "$seeds" >>"$log" 2>&1; then
      result=FAILED
    fi
  fi
  local runs
  # Executions of the fuzzing run, or of the replay when there was none.
  runs="$({ grep -o 'stat::number_of_executed_units: [0-9]*' "$log" ||
            grep -o '^Done [0-9]* runs' "$log"; } | tail -1 | awk '{print $2}' || true)"
  echo "$result ${runs:-0}" >"$build/status/$name"
}

for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
done
wait

failed=0
printf '%-20s %-7s %s\n' target result executions
for name in "${names[@]}"; do
  read -r result runs <"$build/status/$name" 2>/dev/null || { result=FAILED; runs=0; }
  printf '%-20s %-7s %s\n' "$name" "$result" "$runs"
  if [ "$result" != ok ]; then
    failed=1
    echo "--- $name: the end of $build/logs/$name.log" >&2
    tail -n 40 "$build/logs/$name.log" >&2
  fi
done
exit "$failed"
