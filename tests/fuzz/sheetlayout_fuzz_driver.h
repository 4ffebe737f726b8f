// What the sheet-layout fuzz target does with one input, shared with the ordinary tests that
// replay past finds: the bytes are read as a layout file; a layout that reads must write, read
// again and write the same text, and its areas must map onto a page and count their pictures
// without overflow. Returns an empty text, or what went wrong.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "publishing/sheetlayout.h"
#include "publishing/sheetlayoutdraw.h"

namespace sheetlayout_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  SheetLayout layout;
  QString error;
  if (!layout.ReadText(text, &error)) {
    if (error.isEmpty()) return QStringLiteral("refused without a reason");
    if (layout.AreaCount() != 0) return QStringLiteral("refused but areas were taken");
    return QString();
  }
  const QString written = layout.WriteText();
  SheetLayout again;
  if (!again.ReadText(written, &error)) return QStringLiteral("what was written does not read: ") + error;
  if (again.WriteText() != written) return QStringLiteral("the second write differs:\n") + written;
  layout.PicturesPerPage();
  SheetMapping mapping;
  mapping.page = EditingPageRect(QSize(800, 600), 3, layout.nWidth, layout.nHeight);
  mapping.width = layout.nWidth;
  mapping.height = layout.nHeight;
  for (const auto &area : layout.Areas()) {
    mapping.ToDevice(area->rect);
    mapping.ToSheet(mapping.ToDevice(area->rect.right, area->rect.bottom));
  }
  return QString();
}

}  // namespace sheetlayout_fuzz
