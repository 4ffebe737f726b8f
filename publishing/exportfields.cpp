// The export dialogs' fields.
#include "publishing/exportfields.h"

#include <QtWidgets/QLineEdit>
#include <algorithm>
#include <cstdlib>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

// Values are stored as the loop goes, so when a later field fails, the earlier ones have already
// been overwritten and the rest keep their old numbers.
bool ReadNumberFields(QWidget *dialog, std::initializer_list<NumberField> fields) {
  for (const NumberField &n : fields) {
    bool ok = false;
    const int value = n.edit->text().trimmed().toInt(&ok);
    // Empty, non-numeric or overflowing text clears ok; zero passes even for a positive field.
    if (!ok || (n.positive && value < 0)) {
      MessageService::show(theApp.LoadString(n.positive ? ids::IDS_ENTER_POSITIVE_INTEGER : ids::IDS_ENTER_INTEGER),
                           theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, dialog);
      n.edit->setFocus();
      n.edit->selectAll();
      return false;
    }
    *n.value = value;
  }
  return true;
}

LOGFONT FontToPoints(const LOGFONT &font, int dpi) {
  LOGFONT f = font;
  // Rounds to the nearest point: -16 pixels at 96 dpi gives (1152 + 48) / 96 = 12.
  f.lfHeight = std::max<LONG>(1, (std::abs(font.lfHeight) * 72 + dpi / 2) / dpi);
  return f;
}

LOGFONT FontToPixels(const LOGFONT &font, int dpi) {
  LOGFONT f = font;
  // The way back, negative again: 12 points at 96 dpi gives (1152 + 36) / 72 = 16, stored as -16.
  f.lfHeight = -std::max<LONG>(1, (font.lfHeight * dpi + 36) / 72);
  return f;
}
