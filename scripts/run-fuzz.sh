#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 60). A target that finds a crash, a sanitizer report, a leak or
# an input that runs longer than 10 s fails the run; the input is kept under
# <build>/fuzz-artifacts/<target>/ and the log's tail is printed.
#
#   scripts/run-fuzz.sh [build-dir]
#   FUZZ_SECONDS=600 FUZZ_TARGETS="line_receive reader_api" scripts/run-fuzz.sh
#
# New inputs that reach new code collect in <build>/fuzz-corpus/<target>/;
# the small seed corpora in fuzz/corpus/ stay as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DTAGWRIGHT_BUILD_GUI=OFF -DTAGWRIGHT_BUILD_FUZZ=ON "${launcher[@]}" > /dev/null
cmake --build "$build" --target fuzz_targets -j "${JOBS:-$(nproc)}"

source "$root/scripts/sanitizer-env.sh"
failed=()
for source in "$root"/fuzz/targets/*.cpp; do
  name=$(basename "$source" .cpp)
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  corpus=$build/fuzz-corpus/$name
  artifacts=$build/fuzz-artifacts/$name
  log=$build/fuzz-artifacts/$name.log
  mkdir -p "$corpus" "$artifacts"
  if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$name" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $name: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    echo "fuzz: $name: FINDING (log: $log, input in $artifacts/)"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
