// The APP12 text block of older cameras: a line "[picture info]" (or "Type=SI10"), then lines
// "key=value" ending in CR. The shot's time, shutter, aperture, zoom, flash, macro, resolution and
// exposure bias are taken from it.
#include <QtCore/QDateTime>
#include <algorithm>
#include <cstring>
#include <limits>

#include "plugins/camera/cameradata_p.h"

namespace darevir::detail {

namespace {

// Where the bytes of `text` begin in [from, end), or end.
const unsigned char *findBytes(const unsigned char *from, const unsigned char *end, const char *text) {
  const std::size_t length = std::strlen(text);
  return std::search(from, end, text, text + length);
}

// The decimal number at `at` as atol reads it (blanks, a sign, digits); false when there is none or
// it does not fit 32 bits.
bool decimalAt(const unsigned char *at, const unsigned char *end, std::int64_t *value) {
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  bool negative = false;
  if (at < end && (*at == '-' || *at == '+')) negative = *at++ == '-';
  std::int64_t v = 0;
  const unsigned char *first = at;
  for (; at < end && *at >= '0' && *at <= '9'; ++at) {
    v = v * 10 + (*at - '0');
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
  }
  if (at == first) return false;
  *value = negative ? -v : v;
  return true;
}

}  // namespace

void ReadApp12Segment(const unsigned char *segment, std::size_t size, const CameraReadSettings &settings,
                      CameraFieldSink &sink) {
  const unsigned char *end = segment + size;
  const unsigned char *start = findBytes(segment, end, "[picture info]\r\n");
  if (start != end) {
    start += 16;
  } else {
    start = findBytes(segment, end, "Type=SI10\r\n");
    if (start == end) return;
    start += 11;
  }
  // Each key is looked for from the block's first line on; its value runs up to the next CR.
  auto valueOf = [&](const char *key, const unsigned char **value, const unsigned char **valueEnd) {
    const unsigned char *found = findBytes(start, end, key);
    if (found == end) return false;
    *value = found + std::strlen(key);
    *valueEnd = std::find(*value, end, '\r');
    return *valueEnd != end;
  };
  auto slot = [&](int id) -> const QString & { return settings.slotField(id); };
  const unsigned char *value = nullptr, *valueEnd = nullptr;

  if (const unsigned char *at = findBytes(start, end, "TimeDate="); at != end) {
    std::int64_t t = 0;
    // Seconds since 1970 (UTC): the whole moment is the date, and its time of day the time.
    if (decimalAt(at + 9, end, &t) && t >= 0) {
      if (!slot(kSlotDate).isEmpty()) sink.time(slot(kSlotDate), std::int32_t(t));
      const QTime time = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).time();
      if (!slot(kSlotTime).isEmpty()) sink.time(slot(kSlotTime), time.msecsSinceStartOfDay() / 1000);
    }
  }
  if (valueOf("Shutter=", &value, &valueEnd)) {
    // Microseconds: shown as the fraction of a second.
    std::int64_t d = 0;
    if (!decimalAt(value, valueEnd, &d)) d = 0;
    if (!slot(kSlotShutter).isEmpty())
      sink.text(slot(kSlotShutter), QStringLiteral("1/%1").arg(d == 0 ? 0 : 1000000 / d));
  }
  const struct {
    const char *key;
    int slot;  // 0: the custom field "ExpBias"
  } texts[] = {{"FNumber=F", kSlotAperture}, {"Zoom=x", kSlotZoom}, {"Flash=", kSlotFlash},
               {"Macro=", kSlotMacro},       {"Resolution=", kSlotResolution}, {"ExpBias=", 0}};
  for (const auto &t : texts) {
    if (!valueOf(t.key, &value, &valueEnd)) continue;
    const QString field = t.slot ? slot(t.slot) : QStringLiteral("ExpBias");
    if (!field.isEmpty())
      sink.text(field, FileText(reinterpret_cast<const char *>(value), std::size_t(valueEnd - value)));
  }
}

}  // namespace darevir::detail
