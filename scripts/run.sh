#!/usr/bin/env bash
# Builds the programs (installing what is missing) and starts Quirvel with the given arguments.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${QUIRVEL_BUILD_DIR:-"$here/build"}
exec "$build/bin/Quirvel" "$@"
