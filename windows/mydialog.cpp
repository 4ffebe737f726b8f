// The localised dialog base: texts, help, the font chooser and the display-string builder.
#include "windows/mydialog.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWhatsThis>

#include "core/app.h"
#include "platform/logfont.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/dlgtext.h"
#include "windows/fontchooser.h"
#include "windows/helpservice.h"

namespace {

// The shared behaviour of the dialogs: one-time setup, help, saved placement, and small tools for
// check boxes and fonts. Showing a dialog or calling DoModal leads through EnsureInitialized to
// OnInitDialog, which sets the texts and wires the buttons to accept and reject, and so to OnOK
// and OnCancel. Help events travel from event through HandleHelpEvent to OnHelpInfo, which opens a
// topic or a control's popup. The builder pointer is program-wide state that is not owned here and
// must be installed before a display string can be edited.
DisplayStringBuilder *g_displayStringBuilder = nullptr;

}  // namespace

// After the swap the parameter holds the previous builder, so a caller can put it back later.
// Nothing is deleted, and null uninstalls the builder.
DisplayStringBuilder *SetDisplayStringBuilder(DisplayStringBuilder *builder) {
  std::swap(g_displayStringBuilder, builder);
  return builder;
}

bool HandleHelpEvent(QWidget *window, QEvent *event, const std::function<bool(const HelpRequest &)> &onHelp) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1) return false;
    if (key->modifiers() & Qt::ShiftModifier) {
      // Shift+F1: the next click names the control to explain.
      QWhatsThis::enterWhatsThisMode();
    } else {
      HelpRequest request;
      request.fromF1 = true;
      onHelp(request);
    }
    // Accepted whatever onHelp returned, so that Qt does not offer the same F1 to the parent
    // widget as well.
    key->accept();
    return true;
  }
  if (event->type() == QEvent::WhatsThis) {
    // A control with a "What's this" text of its own has answered already; this one did not.
    auto *help = static_cast<QHelpEvent *>(event);
    HelpRequest request;
    request.globalPos = help->globalPos();
    // childAt expects coordinates relative to the window, while the help event carries the screen
    // position.
    QWidget *hit = window->childAt(window->mapFromGlobal(help->globalPos()));
    request.control = ControlAt(hit, window);
    if (request.control) request.controlId = *GetCtrlId(request.control);
    if (onHelp(request)) {
      event->accept();
      return true;
    }
    // Still returns true, because it was a help event. The callers return isAccepted(), so
    // ignoring it becomes false there and Qt can offer the event to the parent.
    event->ignore();
    return true;
  }
  return false;
}

bool ShowControlHelpPopup(QWidget *window, const HelpRequest &request) {
  if (!request.control || request.controlId == -1) return false;
  // Three sources in order: the help's text for the id, the control's own text, then a general "no
  // help" string, so a control with an id gets a popup in each case.
  std::optional<QString> text = help::PopupText(request.controlId);
  if (!text && !request.control->whatsThis().isEmpty()) text = request.control->whatsThis();
  if (!text) text = theApp.LoadString(ids::IDS_NO_POPUP_HELP);
  QWhatsThis::showText(request.globalPos, *text, window);
  return true;
}

int TriStateValue(const QCheckBox *box) {
  switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

// Just a box that starts at 2 can be clicked back to undecided; with 0 or 1 the user gets a plain
// on/off box. Other values, such as the -1 of an empty merge, show as off.
void ShowTriStateValue(QCheckBox *box, int value) {
  box->setTristate(value == 2);
  box->setCheckState(value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked);
}

// For bits on, on, off the value runs -1, 1, 1, 2. Once it is 2 it stays there, since a bit is 0
// or 1 and cannot equal it.
void MergeTriState(int &value, bool bit) {
  const int v = bit ? 1 : 0;
  if (value < 0)
    value = v;
  else if (value != v)
    value = 2;
}

QCheckBox *MakeApplyBox(QWidget *parent, int id) {
  auto *box = WithCtrlId(new QCheckBox(QObject::tr("Set"), parent), id);
  box->setToolTip(QObject::tr("Write this value into every selected picture"));
  return box;
}

// Call this once, after the buttons exist: later buttons are not wired, and a second call would
// make a click run its handler twice.
void ConnectDialogButtons(QWidget *window, const QList<QPair<int, std::function<void()>>> &handlers) {
  const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
  for (QAbstractButton *b : buttons) {
    // findChildren also descends into child dialogs, whose OK must not close this one. The test
    // means that window has to be a top-level window itself.
    if (b->window() != window) continue;
    const std::optional<int> id = GetCtrlId(b);
    if (!id) continue;
    for (const auto &h : handlers) {
      if (h.first == *id) QObject::connect(b, &QAbstractButton::clicked, window, h.second);
    }
  }
}

CMyDialog::CMyDialog(int templateId, QWidget *parent) : QDialog(parent), m_nTemplateId(templateId) {}

CMyDialog::~CMyDialog() = default;

void CMyDialog::EnsureInitialized() {
  if (m_bInitialized) return;
  // Set before the call, so that a show from inside OnInitDialog does not start it again. The
  // setup waits until now because a virtual call in the constructor would miss the subclass's
  // override.
  m_bInitialized = true;
  OnInitDialog();
}

void CMyDialog::setVisible(bool visible) {
  if (visible) EnsureInitialized();
  QDialog::setVisible(visible);
}

int CMyDialog::DoModal() {
  EnsureInitialized();
  return MessageService::runModal(*this);
}

bool CMyDialog::OnInitDialog() {
  InitDlgBoxText(this, m_nTemplateId);
  ConnectDialogButtons(this, {{ids::IDOK, [this] { accept(); }},
                              {ids::IDCANCEL, [this] { reject(); }},
                              {ids::IDC_HELP_BUTTON, [this] { ShowHelpTopic(); }}});
  return true;
}

void CMyDialog::SavePlacement(const QString &name) const {
  // The frame's place (what move() takes) and the inner size (what resize() takes).
  const QPoint at = pos();
  // Stored as "x y width height", for example "120 80 640 480"; RestorePlacement accepts exactly
  // four whole numbers separated by single spaces.
  theApp.WriteProfileString(QStringLiteral("WindowPlacement"), name,
                            QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(width()).arg(height()));
}

void CMyDialog::RestorePlacement(const QString &name) {
  const QStringList parts = theApp.GetProfileString(QStringLiteral("WindowPlacement"), name).split(u' ');
  if (parts.size() != 4) return;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok) return;
  }
  // The upper bound is applied last and wins: a stored 100 x 5000 with a minimum hint of 300 x 200
  // becomes 300 x 4096. The size is used even if the place is then rejected.
  const QSize size = QSize(v[2], v[3]).expandedTo(minimumSizeHint()).boundedTo(QSize(4096, 4096));
  resize(size);
  // Only a place that still lies on a screen is taken again.
  const QRect where(QPoint(v[0], v[1]), size);
  for (QScreen *screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(where)) {
      move(where.topLeft());
      return;
    }
}

void CMyDialog::ShowHelpTopic() { help::ShowTopic(this, m_nTemplateId); }

bool CMyDialog::OnHelpInfo(const HelpRequest &request) {
  if (request.fromF1) {
    ShowHelpTopic();
    return true;
  }
  return ShowControlHelpPopup(this, request);
}

// The qualified call matters: accept() is overridden to call OnOK, so a plain accept() here would
// recurse without end. OnCancel and reject() are paired the same way.
void CMyDialog::OnOK() { QDialog::accept(); }
void CMyDialog::OnCancel() { QDialog::reject(); }

bool CMyDialog::event(QEvent *event) {
  if (HandleHelpEvent(this, event, [this](const HelpRequest &r) { return OnHelpInfo(r); })) return event->isAccepted();
  return QDialog::event(event);
}

bool CMyDialog::ChooseFont(LOGFONT &font, COLORREF *color) {
  // The caller keeps points; the chooser works in this screen's device units.
  const int dpi = logicalDpiY();
  LOGFONT device = font;
  // 12 points at 96 dpi give 12 * 96 / 72 = 16 units. The division drops fractions (10 points give
  // 13), and a negative height keeps its sign.
  device.lfHeight = font.lfHeight * dpi / 72;
  CFontChooserDlg dialog(device, color, dpi, this);
  if (MessageService::runModal(dialog) != QDialog::Accepted) return false;
  const LOGFONT chosen = dialog.ChosenFont();
  // Read before the assignment below, which overwrites the whole structure. The height is not
  // converted back here, so ChosenFont must already return points.
  const LONG escapement = font.lfEscapement;
  const LONG orientation = font.lfOrientation;
  font = chosen;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  if (color) *color = dialog.Color();
  return true;
}

bool CMyDialog::EditDisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, QString &text) {
  return EditDisplayStringIn(this, view, album, picture, text);
}

bool EditDisplayStringIn(QWidget *parent, CView *view, CQuirvelDoc *album, MyPicture *picture, QString &text) {
  DisplayStringBuilder *builder = g_displayStringBuilder;
  if (!builder) {
    MessageService::show(theApp.LoadString(ids::IDS_NO_DISPLAY_STRING_BUILDER), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, parent);
    return false;
  }
  // The view comes first, because the current picture is looked up through it.
  if (!view && album) view = builder->AlbumView(album);
  if (!picture && view) picture = builder->CurrentPicture(view);
  // The builder works on a copy, so a cancelled run leaves the caller's text as it was.
  QString edited = text;
  if (!builder->Run(parent, view, album, picture, edited)) return false;
  text = edited;
  return true;
}

void AddDisplayModes(QComboBox *list) {
  for (int id = ids::IDS_DISPLAY_MODE_FIRST; id <= ids::IDS_DISPLAY_MODE_LAST; ++id) {
    const QString text = theApp.LoadString(id);
    // A mode without a name leaves a gap: if the second is missing, rows 0 and 1 carry data 0 and
    // 2. Read the item data, not the row.
    if (!text.isEmpty()) list->addItem(text, id - ids::IDS_DISPLAY_MODE_FIRST);
  }
}
