// One column of the list window: kept per album (in the album file) and as defaults in the
// profile (section "ListViewCols").
#pragma once

#include <QtCore/QString>
#include <cstdint>

struct ListViewColumn {
  std::int32_t nWidth = 0;
  QString sHeader;
  QString sDisplayString;
  // Display string through which an edited cell is written back; may be empty.
  QString sEditDisplayString;
  // Sort kind, editable bit and text placement (the list window's bits).
  std::int32_t nFormat = 0;
  // Set by the list window when it builds its grid, never stored: the custom-field kind and the
  // definition that the edit display string writes.
  std::int32_t nFieldType = 0;
  std::int32_t nFieldId = 0;

  friend bool operator==(const ListViewColumn &a, const ListViewColumn &b) {
    return a.nWidth == b.nWidth && a.sHeader == b.sHeader && a.sDisplayString == b.sDisplayString &&
           a.sEditDisplayString == b.sEditDisplayString && a.nFormat == b.nFormat;
  }
};
