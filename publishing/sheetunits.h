// The units of the sheet-layout dialogs: lengths are kept in tenths of a millimetre and shown in
// millimetres or inches as the user's locale measures (factor 10 or 254), with at most four
// significant digits; and the checks of the numbers typed, which refuse what is not a number
// with a message and leave the focus on the field.
#pragma once

#include <QtCore/QString>
#include <optional>

class QLineEdit;
class QWidget;

// 10 in a metric locale, 254 otherwise.
double SheetUnitFactor();
// A length in tenths of a millimetre as shown: divided by the factor, "%.4g".
QString ShowSheetLength(double tenths, double factor);
QString ShowReal(double value);
// A shown length back in tenths of a millimetre: times the factor, cut toward zero.
int TakeSheetLength(double shown, double factor);

// The field as a real number; without one, "Please enter a number." and nothing.
std::optional<double> ReadRealField(QWidget *dialog, QLineEdit *field);
// The field as a whole number of low..high; without one, "Please enter a positive integer." (when
// low is 0 and high unbounded) or "Please enter an integer between low and high.", and nothing.
std::optional<int> ReadIntegerField(QWidget *dialog, QLineEdit *field, int low, int high);
