// The camera plug-in's configuration file: which Exif and maker-note tags go into which custom
// fields (the tag map, with texts for numeric values), and the zoom factor of each camera model.
//
// The file is an INI file of the plug-in's own. A section "0x<tag in hex>" maps one tag: "Type"
// (how the value is read: 2 text, 3 16-bit, 4 32-bit, 5 rational, 9 and 10 as 4 and 5; 3 when
// missing), "Offset" (the element taken from an array, 0 when missing) and "Field" (the custom
// field); the keys beginning with a digit of the section named with four hex digits ("0x%04x")
// give texts for numbers. Section "ZoomFactor" gives a factor per camera model (its Model tag).
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <cstdint>
#include <map>
#include <vector>

class ProfileStore;

namespace darevir {

// One tag of the map.
struct ExifTagEntry {
  std::uint32_t tag = 0;
  int type = 3;
  int offset = 0;
  QString field;
  std::map<std::int32_t, QString> valueTexts;  // a number's text, in place of the number
};

// The most tags the map holds: sections after these are not read.
constexpr int kMaxTagEntries = 200;
// The longest field name and value text taken from the file.
constexpr int kMaxConfigText = 511;

struct CameraTables {
  std::vector<ExifTagEntry> tagMap;        // in file order
  QHash<QString, double> zoomFactors;      // by camera model, exact
};

// Reads the tag map and the zoom factors from the configuration file; a file that is not there
// gives empty tables.
CameraTables LoadCameraTables(const ProfileStore &file);

// The tag a section name gives ("0x" and hex digits, as "0x%x" reads it); false for other names.
bool ParseTagSectionName(const QString &name, std::uint32_t *tag);
// The leading floating-point number of a text, as "%f" reads it (blanks, sign, digits, point,
// exponent), in the C form whatever the locale; false when there is none.
bool LeadingNumber(const QString &text, double *value);

}  // namespace darevir
