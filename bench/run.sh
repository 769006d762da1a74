#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) when needed, runs them all
# and prints the table: reader open, entry change, recitor's cold start and
# recitor's memory in its states, then the verse reader's title change and
# memory, then the translation window's opening and memory, each beside a
# reference measured in the same run. Needs no sound device and no display. Arguments go to qvbench,
# qvbench_verse and qvbench_translation, e.g. --benchmark_filter=ColdStart or
# --benchmark_out=figures.json (each program writes that file anew).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$src/build-bench"

# Quiet unless it fails.
quiet() {
  local out
  if ! out="$("$@" 2>&1)"; then
    printf '%s\n' "$out" | tail -n 40 >&2
    exit 1
  fi
}
if [ ! -f "$build/CMakeCache.txt" ]; then
  quiet cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
elif ! grep -q '^CMAKE_BUILD_TYPE:.*=Release$' "$build/CMakeCache.txt"; then
  quiet cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
if ! cmake --build "$build" --target help 2>/dev/null | grep -q 'qvbench'; then
  echo "run.sh: the benchmarks are not configured in $build;" \
       "is Google Benchmark (libbenchmark-dev) installed? bash tools/install-deps.sh installs it." >&2
  exit 1
fi
quiet cmake --build "$build" --target qvbench qvbench_barewindow qvbench_memory qvbench_bareweb qvbench_verse \
  qvbench_translation

# Every file of the run goes here, removed however the run ends.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qvbench-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen QIRAVO_AUDIO=clock "$build/bench/qvbench" "$@"
# The verse reader's title change and memory, in a process of their own.
echo
TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen QIRAVO_AUDIO=clock "$build/bench/qvbench_verse" "$@"
# The translation window's opening and memory, each run a process of its own.
echo
TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen QIRAVO_AUDIO=clock "$build/bench/qvbench_translation" "$@"
