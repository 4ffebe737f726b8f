// The program's codec settings record.
#include "imaging/codecsettings.h"

CodecSettings &codecSettings() {
  static CodecSettings settings;
  return settings;
}
