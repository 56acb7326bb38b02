#!/usr/bin/env bash
# Sets up, builds Zofnel in release mode and runs it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOFNEL_TESTS=OFF >/dev/null
cmake --build "$root/build-release"
if [ -x "$root/build-release/frontend/zofnel" ]; then
  exec "$root/build-release/frontend/zofnel" "$@"
fi
exec "$root/build-release/bench/bench_cpu" "$@"
