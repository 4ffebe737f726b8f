// The units and number checks of the sheet-layout dialogs.
#include "publishing/sheetunits.h"

#include <QtCore/QLocale>
#include <QtWidgets/QLineEdit>
#include <climits>
#include <cmath>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

namespace {

// The message comes first; once it has been shown, the focus goes back to the field with its whole
// text selected, so that typing replaces what was refused.
void Refuse(QWidget *dialog, QLineEdit *field, const QString &text) {
  MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, dialog);
  field->setFocus();
  field->selectAll();
}

}  // namespace

double SheetUnitFactor() { return QLocale().measurementSystem() == QLocale::MetricSystem ? 10.0 : 254.0; }

// Asks for four significant digits: 2100 tenths at factor 254 is 8.2677 and shows as "8.268". The
// decimal sign is a point in every locale, which is also what ReadRealField parses.
QString ShowReal(double value) { return QString::asprintf("%.*g", 4, value); }

QString ShowSheetLength(double tenths, double factor) { return ShowReal(tenths / factor); }

// Limits the product to the range of int before the cast, which is undefined for a double outside
// it. For example 8.268 * 254 = 2100.072 gives 2100.
int TakeSheetLength(double shown, double factor) {
  const double tenths = std::trunc(shown * factor);
  if (!(tenths >= INT_MIN)) return INT_MIN;  // also a NaN
  return tenths > INT_MAX ? INT_MAX : int(tenths);
}

std::optional<double> ReadRealField(QWidget *dialog, QLineEdit *field) {
  bool ok = false;
  const double value = field->text().trimmed().toDouble(&ok);
  // The text "inf" or "nan" converts with ok set, so finiteness is tested separately.
  if (ok && std::isfinite(value)) return value;
  Refuse(dialog, field, theApp.LoadString(ids::IDS_SHEET_ENTER_NUMBER));
  return std::nullopt;
}

std::optional<int> ReadIntegerField(QWidget *dialog, QLineEdit *field, int low, int high) {
  bool ok = false;
  // Parsed in 64 bits, so a number too big for int is still compared with the limits before it is
  // narrowed.
  const qlonglong value = field->text().trimmed().toLongLong(&ok);
  if (ok && value >= low && value <= high) return int(value);
  Refuse(dialog, field,
         low == 0 && high == INT_MAX ? theApp.LoadString(ids::IDS_ENTER_POSITIVE_INTEGER)
                                     : theApp.LoadString(ids::IDS_SHEET_ENTER_RANGE).arg(low).arg(high));
  return std::nullopt;
}
