// Sound in the slideshow tests: Qt's GStreamer back end, with every real audio sink ranked out so
// that GStreamer plays into its silent fallback sink. The tests then need no sound card or sound
// server, try none, and make no noise on a developer's machine. Set before main(), ahead of the
// first player, whichever way the tests are started; a value set from outside is kept.
#include <QtCore/QtGlobal>

namespace {

[[maybe_unused]] const bool kSilentSound = [] {
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  if (!qEnvironmentVariableIsSet("GST_PLUGIN_FEATURE_RANK"))
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,pipewiresink:NONE,jackaudiosink:NONE,alsasink:NONE,osssink:NONE,oss4sink:NONE,openalsink:NONE");
  return true;
}();

}  // namespace
