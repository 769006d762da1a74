#!/usr/bin/env bash
# Sets up and runs every test: installs the Debian packages needed, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer, runs the tests, then
# fuzzes every parser (fuzz/run.sh: the seed corpora replayed, then
# QIRAVO_FUZZ_SECONDS per target, 60 unless told; 0 only replays).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QIRAVO_TEST_BUILD:-$here/build-test}"
bash "$here/tools/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize
cmake --build "$build"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
bash "$here/fuzz/run.sh" "${QIRAVO_FUZZ_SECONDS:-60}"
