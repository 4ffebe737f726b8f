// The modal HTML dialog: an HTML view in a dialog whose page's script hands back its value.
#include "windows/htmlview/htmldialog.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>

#include "platform/messageservice.h"
#include "windows/htmlview/htmlview.h"

namespace {

// The lengths a dialog takes of what a script hands it, and gives back.
constexpr int kMaxAddress = 519;
// Longer text is cut to these lengths, not refused.
constexpr int kMaxArgument = 519;
constexpr int kMaxOptions = 2559;
constexpr int kMaxResult = 259;
constexpr int kDefaultWidth = 600, kDefaultHeight = 450, kMinSide = 80;

// Converts a length to whole pixels at 96 to the inch, dropping the fraction: "1.5in" gives 144
// and "10cm" gives 377 (from 377.95). An em is a fixed 16 pixels, whatever font the page uses.
// Text that is not a single number with an optional known unit gives nothing.
std::optional<int> Length(const QString &value) {
  static const QRegularExpression form(QStringLiteral("^\\s*([-+]?\\d+(?:\\.\\d*)?)\\s*(px|em|pt|in|cm|mm)?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = form.match(value);
  if (!match.hasMatch()) return std::nullopt;
  const double number = match.captured(1).toDouble();
  const QString unit = match.captured(2).toLower();
  const double scale = unit == QLatin1String("em")   ? 16.0
                       : unit == QLatin1String("pt") ? 96.0 / 72.0
                       : unit == QLatin1String("in") ? 96.0
                       : unit == QLatin1String("cm") ? 96.0 / 2.54
                       : unit == QLatin1String("mm") ? 96.0 / 25.4
                                                     : 1.0;
  const double pixels = number * scale;
  // Tested before the cast, since converting a double beyond the range of int is undefined.
  if (pixels < -100000 || pixels > 100000) return std::nullopt;
  return int(pixels);
}

// An unknown word gives the fallback, so a misspelt value leaves the setting as it was.
bool Flag(const QString &value, bool fallback) {
  const QString v = value.trimmed().toLower();
  if (v == QLatin1String("yes") || v == QLatin1String("1") || v == QLatin1String("on") || v == QLatin1String("true"))
    return true;
  if (v == QLatin1String("no") || v == QLatin1String("0") || v == QLatin1String("off") || v == QLatin1String("false"))
    return false;
  return fallback;
}

// The page the dialog shows, or nothing: an address with a scheme, or an absolute path.
std::optional<QString> DialogPage(const QString &address) {
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  // A one-letter scheme, such as the "c" of "c:/page.html", does not count as a scheme and goes on
  // to the path test. A bare "page.html" fails both tests.
  if (url.isValid() && url.scheme().size() > 1) return trimmed;
  if (QDir::isAbsolutePath(trimmed)) return trimmed;
  return std::nullopt;
}

// The dialog around one CHtmlView, used in a fixed order by RunHtmlDialog: start script,
// navigation, Place, then the modal run. When the page asks to close, its return value is fetched
// first and the dialog accepted afterwards; a crash or a cancel rejects it and leaves m_result
// empty.
class CHtmlDialog : public QDialog {
 public:
  CHtmlDialog(QWidget *owner, const HtmlDialogFeatures &features) : QDialog(owner), m_features(features) {
    setObjectName(QStringLiteral("htmlDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HtmlPageOptions options;
    options.scrollBars = features.scroll;
    m_view = new CHtmlView(this, options);
    layout->addWidget(m_view);
    connect(m_view, &CHtmlView::titleChanged, this, [this](const QString &title) {
      // An untitled page keeps the address that RunHtmlDialog set as the title.
      if (!title.isEmpty()) setWindowTitle(title);
    });
    connect(m_view, &CHtmlView::closeRequested, this, &CHtmlDialog::CloseWithValue);
    connect(m_view, &CHtmlView::pageCrashed, this, &QDialog::reject);
    // A link of the program's scheme means nothing in a dialog.
  }

  CHtmlView *View() const { return m_view; }
  QString Result() const { return m_result; }

  void Place() {
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The inner max keeps the upper bound from falling below kMinSide, which std::clamp does not
    // allow. On an area 1920 wide, a width of 5000 becomes 1920 and one of 20 becomes 80.
    const int w = std::clamp(m_features.width.value_or(kDefaultWidth), kMinSide, std::max(kMinSide, area.width()));
    const int h = std::clamp(m_features.height.value_or(kDefaultHeight), kMinSide, std::max(kMinSide, area.height()));
    if (m_features.resizable)
      resize(w, h);
    else
      setFixedSize(w, h);
    // A given left or top overrides centring, and the one left out counts as 0. Both are offsets
    // into the available area: left 10 alone, on an area starting at (0, 25), gives (10, 25).
    if (m_features.left || m_features.top) {
      move(area.left() + m_features.left.value_or(0), area.top() + m_features.top.value_or(0));
    } else if (m_features.center) {
      const QRect over = parentWidget() && parentWidget()->isVisible() ? parentWidget()->frameGeometry() : area;
      move(over.center() - QPoint(w / 2, h / 2));
    }
  }

 private:
  // The value has to be read while the page still exists, and the answer comes through a callback.
  // m_closing lets only the first close request start that reading.
  void CloseWithValue() {
    if (m_closing) return;
    m_closing = true;
    // The dialog may be cancelled and destroyed before the answer comes; the guarded pointer is
    // then null and the callback does nothing.
    const QPointer<CHtmlDialog> self(this);
    // The array separates a page that left no string from a script that failed: "ok" arrives as
    // [true, "ok"], a number or undefined as [false], and a failure as an invalid value.
    m_view->RunScript(QStringLiteral("(function () { var v = window.returnValue;"
                                     " return typeof v === 'string' ? [true, v] : [false]; })()"),
                      [self](const QVariant &value) {
                        if (!self) return;
                        // The page went before it could answer: the dialog failed.
                        if (!value.isValid()) {
                          self->reject();
                          return;
                        }
                        const QVariantList answer = value.toList();
                        self->m_result = HtmlDialogResult(answer.value(0).toBool() ? answer.value(1) : QVariant());
                        self->accept();
                      });
  }

  HtmlDialogFeatures m_features;
  CHtmlView *m_view = nullptr;
  QString m_result;
  bool m_closing = false;
};

}  // namespace

// Parts without a separator, unknown names and values that cannot be read are skipped, leaving the
// defaults; of repeated names the last usable one counts. "dialogWidth=20em; center:no" gives a
// width of 320 and no centring.
HtmlDialogFeatures ParseHtmlDialogFeatures(const QString &options) {
  HtmlDialogFeatures features;
  static const QRegularExpression parts(QStringLiteral("[;,]"));
  for (const QString &part : options.split(parts, Qt::SkipEmptyParts)) {
    const qsizetype colon = part.indexOf(QRegularExpression(QStringLiteral("[:=]")));
    if (colon < 0) continue;
    const QString name = part.left(colon).trimmed().toLower();
    const QString value = part.mid(colon + 1).trimmed();
    if (name == QLatin1String("dialogwidth")) {
      // A size must be above zero, whereas left and top below may be negative.
      if (const auto v = Length(value); v && *v > 0) features.width = v;
    } else if (name == QLatin1String("dialogheight")) {
      if (const auto v = Length(value); v && *v > 0) features.height = v;
    } else if (name == QLatin1String("dialogleft")) {
      if (const auto v = Length(value)) features.left = v;
    } else if (name == QLatin1String("dialogtop")) {
      if (const auto v = Length(value)) features.top = v;
    } else if (name == QLatin1String("center")) {
      features.center = Flag(value, features.center);
    } else if (name == QLatin1String("resizable")) {
      features.resizable = Flag(value, features.resizable);
    } else if (name == QLatin1String("scroll")) {
      features.scroll = Flag(value, features.scroll);
    }
  }
  return features;
}

// An empty string stays empty, so the caller cannot tell it from a cancelled dialog; a missing
// value gives "-".
QString HtmlDialogResult(const QVariant &returnValue) {
  if (returnValue.typeId() != QMetaType::QString) return QStringLiteral("-");
  return returnValue.toString().left(kMaxResult);
}

int RunHtmlDialog(QWidget *owner, const QString &address, const QString &argument, const QString &options,
                  QString *result) {
  if (!result) return 0;
  // Cleared before anything can fail, so that each early return leaves an empty result.
  result->clear();
  const std::optional<QString> page = DialogPage(address.left(kMaxAddress));
  if (!page) return 0;
  CHtmlDialog dialog(owner, ParseHtmlDialogFeatures(options.left(kMaxOptions)));
  dialog.setWindowTitle(*page);
  // The argument reaches the page as a string of its own script, never as script text.
  const QByteArray literal = QJsonDocument(QJsonArray{argument.left(kMaxArgument)}).toJson(QJsonDocument::Compact);
  // Set before Navigate, because the script runs as a document starts. QJsonDocument holds only an
  // array or an object at its top, hence the one-element array and the [0]: the argument say "hi"
  // becomes ["say \"hi\""][0].
  dialog.View()->SetStartScript(QStringLiteral("window.dialogArguments = %1[0];").arg(QString::fromUtf8(literal)));
  if (!dialog.View()->Navigate(*page)) return 0;
  dialog.Place();
  if (MessageService::runModal(dialog) == QDialog::Accepted) *result = dialog.Result();
  return 0;
}
