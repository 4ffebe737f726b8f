#!/usr/bin/env bash
# Configures and builds everything into build/ (or $QUIRVEL_BUILD_DIR) with Ninja and ccache.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/bootstrap.sh"
build=${QUIRVEL_BUILD_DIR:-"$here/build"}
type=${QUIRVEL_BUILD_TYPE:-Release}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
fi
cmake --build "$build" --parallel "${QUIRVEL_JOBS:-$(nproc)}"
