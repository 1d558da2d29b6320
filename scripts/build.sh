#!/usr/bin/env bash
# Configures and builds Morvane in ./build (or $1); further arguments name
# the targets to build (all of them when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
# ccache, when the machine has it, makes a rebuild of unchanged sources free.
launcher=()
# Paths relative to the tree, so a clone elsewhere reuses the same cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
