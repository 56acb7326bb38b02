#!/bin/sh
# Builds the fuzz targets with clang in their own build folder and replays each target's seed
# corpus once (a regression run of seconds, not a fuzzing campaign).
#   tools/fuzz-replay.sh [BUILD_DIR]      (default: build-fuzz beside this script's project)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZOFNEL_FUZZ=ON -DZOFNEL_TESTS=OFF >/dev/null
ninja -C "$build" fuzz_jma fuzz_stream fuzz_ips fuzz_image fuzz_split fuzz_seeds

status=0
for target in jma stream ips image split; do
  seeds="$build/fuzz/seeds/$target"
  if "$build/fuzz/fuzz_$target" -runs=0 "$seeds" >"$build/fuzz/replay-$target.log" 2>&1; then
    echo "fuzz replay $target: ok ($(ls "$seeds" | wc -l) seeds)"
  else
    echo "fuzz replay $target: FAILED (see $build/fuzz/replay-$target.log)"
    tail -n 30 "$build/fuzz/replay-$target.log"
    status=1
  fi
done
exit $status
