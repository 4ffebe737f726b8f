#!/usr/bin/env bash
# Builds the tests with sanitizers, each kind in a folder of its own, and runs them offscreen on a
# private D-Bus session (the README says how long each lane takes):
#   ./scripts/sanitize.sh asan [test program...]
#       AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/): every test, or only those of
#       the test programs named (only they and what they link are built), e.g. test_core test_imaging
#   ./scripts/sanitize.sh tsan
#       ThreadSanitizer (build-tsan/): the tests of the code that runs worker threads (thumbnail
#       workers, saves, the folder watcher, D-Bus, video, the watch over running scripts, the rest
#       of an album read on a worker, the show reading ahead, conversions and exports, the stereo
#       plug-in's links)
# A fault any sanitizer finds ends the test that met it, which fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUIRVEL_JOBS:-$(nproc)}
lane=${1:-}
[ $# -gt 0 ] && shift

# The suites that run worker threads, and the programs that hold them.
threaded='^(Thumbnails|AlbumThumbnails|AlbumSave|AlbumOpen|AlbumMemory|PictureFileAdder|PictureLoad|FolderScan|FolderWatch|ViewThumbnails|ViewAdd|BusTest|DBusActivation|AlbumOverTheBus|Video|VideoFrameDraw|QtMediaBackend|PlayCommandVolume|JScriptInterrupt|JScriptTurns|ScriptHostTest|RunawayScripts|AlbumRest|FullScreenReads|ConvertTest|ThumbnailFilesTest|HtmlPagesTest|SocketChannel|CutAndSendLink|LoopbackPair)\.'
threadedPrograms=(test_core test_windows test_slideshow test_automation test_automation_dbus test_automation_scriptwindow
                  test_publishing test_plugins_stereo)

# The tests that start the browser engine (Qt WebEngine): the engine, which is not built with the
# sanitizers, frees some of its own objects by a type of another size, which AddressSanitizer
# would report as the test's fault. They run with that one check left off.
browserTests='^(HtmlViewEngine|PageShow|HtmlDialogs)\.'

select=()
apart=
case "$lane" in
  asan)
    build=${QUIRVEL_ASAN_DIR:-"$here/build-asan"}
    sanitizers=address,undefined
    programs=("$@")
    # The tests that start the browser engine run apart (below); tests whose tools were not built
    # with the programs named stay out.
    apart=$browserTests
    if [ ${#programs[@]} -gt 0 ]; then
      select+=(-E "_NOT_BUILT\$|^FuzzSeeds\\.|$browserTests")
    else
      select+=(-E "$browserTests")
    fi
    ;;
  tsan)
    build=${QUIRVEL_TSAN_DIR:-"$here/build-tsan"}
    sanitizers=thread
    programs=("${threadedPrograms[@]}")
    # The install test installs the whole build, of which this lane builds a part.
    select+=(-R "$threaded" -E '^DBusActivation\.TheInstallNamesTheProgramUnderItsPrefix$')
    ;;
  *)
    echo "usage: $0 asan [test program...] | tsan" >&2
    exit 2
    ;;
esac

"$here/scripts/bootstrap.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRVEL_SANITIZERS="$sanitizers"
fi
if [ ${#programs[@]} -gt 0 ]; then
  cmake --build "$build" --parallel "$jobs" --target "${programs[@]}"
else
  cmake --build "$build" --parallel "$jobs"
fi

export QT_QPA_PLATFORM=offscreen
export QUIRVEL_FULL_TEST_RUN=${QUIRVEL_FULL_TEST_RUN:-1}
export QUIRVEL_TEST_OUTPUT=${QUIRVEL_TEST_OUTPUT:-"$build/test-output"}
mkdir -p "$QUIRVEL_TEST_OUTPUT"
# The libraries of the system are not built with the sanitizers: their leaks and what they share
# between threads without telling are theirs (tests/sanitizers/*.supp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/sanitizers/ubsan.supp}
# GStreamer looks for its plug-ins in a process it forks while threads run.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$here/tests/sanitizers/tsan.supp}
# A sanitized program runs several times slower: each test gets more time.
export QUIRVEL_TEST_TIME_LIMIT_S=${QUIRVEL_TEST_TIME_LIMIT_S:-600}
tests=(ctest --test-dir "$build" --output-on-failure --timeout 1200 -j "$jobs")
status=0
dbus-run-session -- "${tests[@]}" "${select[@]}" || status=$?
if [ -n "$apart" ]; then
  ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0" dbus-run-session -- "${tests[@]}" --no-tests=ignore -R "$apart" || status=$?
fi
exit "$status"
