#!/usr/bin/env bash
# `make bench`: runs every benchmark of the build. Figures are written down in
# docs/performance.md by hand; the machine's load changes them.
set -euo pipefail
build_dir=${1:-build}
for bench in "$build_dir"/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench"
done
