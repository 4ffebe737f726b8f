#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs every test offscreen on a private D-Bus session.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh"
build=${QUIRVEL_BUILD_DIR:-"$here/build"}
export QT_QPA_PLATFORM=offscreen
# A full run: tests whose tools deps/debian-packages.txt installs fail instead of skipping.
export QUIRVEL_FULL_TEST_RUN=${QUIRVEL_FULL_TEST_RUN:-1}
export QUIRVEL_TEST_OUTPUT=${QUIRVEL_TEST_OUTPUT:-"$build/test-output"}
mkdir -p "$QUIRVEL_TEST_OUTPUT"
exec dbus-run-session -- ctest --test-dir "$build" --output-on-failure --timeout 600 -j "${QUIRVEL_JOBS:-$(nproc)}"
