#!/usr/bin/env bash
# Sets up, builds and runs every test: the plain build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a replay of the fuzzers' seeds. Conformance material made by
# others is taken from ../shared/conformance unless ZOFNEL_CONFORMANCE_DIR says otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
export ZOFNEL_CONFORMANCE_DIR=${ZOFNEL_CONFORMANCE_DIR:-$(cd "$root/.." && pwd)/shared/conformance}
[ -d "$ZOFNEL_CONFORMANCE_DIR" ] || echo "note: no conformance folder at $ZOFNEL_CONFORMANCE_DIR; those tests skip"
jobs=$(nproc)

passed=0
failed=0
skipped=0
build_and_test() {  # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja -DZOFNEL_CONFORMANCE_DIR="$ZOFNEL_CONFORMANCE_DIR" "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
  local log="$root/$dir/ctest.log" status=0
  ctest --test-dir "$root/$dir" -j "$jobs" --output-on-failure --timeout 600 | tee "$log" || status=$?
  local total bad skip
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  skip=$(grep -c '\*\*\*Skipped' "$log" || true)
  passed=$((passed + ${total:-0} - ${bad:-0} - skip))
  failed=$((failed + ${bad:-0}))
  skipped=$((skipped + skip))
  return $status
}

echo "== tests (RelWithDebInfo)"
build_and_test build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests under ASan + UBSan"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DZOFNEL_SANITIZE=ON
if [ -x "$root/tools/fuzz-replay.sh" ]; then
  echo "== fuzz seed replay"
  "$root/tools/fuzz-replay.sh"
fi
echo "$passed passed, $failed failed, $skipped skipped"
