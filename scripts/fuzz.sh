#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each over its
# corpus for the given number of seconds: fuzz.sh SECONDS [target...]
# FUZZ_SEED fixes the fuzzer's seed (CI does, so that its short runs repeat);
# a failing input is kept as build-fuzz/<target>-crash-... (or leak-, oom-).
set -euo pipefail
secs=${1:-60}; shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DQUILL_FUZZ=ON -DQUILL_TESTS=OFF -DQUILL_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)"
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for f in "$root"/fuzz/*.cpp; do
    n=$(basename "$f" .cpp)
    [[ $n == replay_main ]] || targets+=("$n")
  done
fi
# A smaller quarantine than the default 256 MB: inputs that build large
# strings or pictures in a loop otherwise grow the resident size past the
# limit through freed memory alone.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
for t in "${targets[@]}"; do
  corpus="$root/fuzz/corpus/$t"
  work=$(mktemp -d)
  [[ -d $corpus ]] && cp -r "$corpus/." "$work/"
  echo "== fuzz $t for ${secs}s"
  set +e
  "$root/build-fuzz/fuzz/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=1 \
    ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -artifact_prefix="$root/build-fuzz/$t-" "$work" >"$work.log" 2>&1
  rc=$?
  set -e
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$work.log" || true
  if [[ $rc -ne 0 ]]; then
    tail -60 "$work.log"
    exit 1
  fi
  rm -f "$work.log"
  rm -rf "$work"
done
