// What the export dialogs share in reading their fields: whole numbers typed in line edits and the
// heights of the fonts they choose.
#pragma once

#include <initializer_list>

#include "platform/logfont.h"

class QLineEdit;
class QWidget;

struct NumberField {
  QLineEdit *edit;
  int *value;
  bool positive;  // no number below 0
};
// Reads the fields in turn into their values; at the first that is not valid it says so (owned by
// dialog), selects it and gives false.
bool ReadNumberFields(QWidget *dialog, std::initializer_list<NumberField> fields);

// Font heights are pixels in the profile (a negative height is the characters' own); the chooser
// works in points on this screen.
LOGFONT FontToPoints(const LOGFONT &font, int dpi);
LOGFONT FontToPixels(const LOGFONT &font, int dpi);
