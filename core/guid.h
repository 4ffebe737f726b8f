// A 16-byte class identifier (transitions name their effect by one) and its registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <QtCore/QString>
#include <cstdint>

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  friend bool operator==(const GUID &, const GUID &) = default;
};
using CLSID = GUID;

// The registry form, upper-case hexadecimal.
QString GuidToString(const GUID &id);
// Reads the registry form (braces required, hexadecimal of either case); false and id unchanged
// when the text is not one.
bool GuidFromString(const QString &text, GUID *id);
