#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ (instrumented with ASan and UBSan), and
# with a target name runs it: ./scripts/fuzz.sh [name [seconds]]  e.g. ./scripts/fuzz.sh bmp 60
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/bootstrap.sh"
"$here/scripts/bootstrap.sh" <(printf 'clang\nlibclang-rt-14-dev\n')
build=${QUIRVEL_FUZZ_DIR:-"$here/build-fuzz"}
if [ ! -f "$build/build.ninja" ]; then
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1"
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIRVEL_FUZZ=ON -DQUIRVEL_TESTS=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" --parallel "${QUIRVEL_JOBS:-$(nproc)}"
if [ $# -ge 1 ]; then
  target="$build/bin/fuzz_$1"
  secs=${2:-60}
  corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  seeds="$here/tests/fuzz/seeds/$1"
  limits=(-rss_limit_mb=2048 -timeout=10)
  # A metafile plays into a thumbnail-sized picture: no single allocation of its player needs
  # more than 300 MB, and one that asks for more is a fault (a font drawn gigabytes wide).
  [ "$1" = metafile ] && limits+=(-malloc_limit_mb=300)
  if [ -d "$seeds" ]; then
    exec "$target" -max_total_time="$secs" "${limits[@]}" "$corpus" "$seeds"
  fi
  exec "$target" -max_total_time="$secs" "${limits[@]}" "$corpus"
fi
