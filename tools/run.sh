#!/usr/bin/env bash
# Sets up and starts the program: installs the Debian packages it needs,
# builds, installs into a per-user program folder (registering its
# components) and starts recitor.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${QIRAVO_HOME:-$HOME/.local/share/qiravo}"
bash "$here/tools/install-deps.sh"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQIRAVO_BUILD_TESTS=OFF -DQIRAVO_BUILD_BENCH=OFF
cmake --build "$here/build-release"
cmake --install "$here/build-release" --prefix "$prefix"
exec "$prefix/recitor"
