// The media code's table of the program's services.
#include "slideshow/media/mediahost.h"

namespace {

MediaHost &Host() {
  static MediaHost host;
  return host;
}

}  // namespace

void SetMediaHost(const MediaHost &host) { Host() = host; }

const MediaHost &TheMediaHost() { return Host(); }
