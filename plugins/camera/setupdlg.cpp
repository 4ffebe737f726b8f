// The camera plug-in's set-up dialog.
#include "plugins/camera/setupdlg.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/moduleversion.h"
#include "plugins/camera/darevirapp.h"

namespace darevir {

namespace {

// Texts the user edits are kept to this length.
constexpr int kMaxEditText = 511;

// Empty until a handler is set, which means that the dialog really runs. The static inside the
// function is built on first use, and returning a reference lets the setter below replace it for
// the whole process. The two functions after this one work the same way.
std::function<int(QDialog &)> &modalHandler() {
  static std::function<int(QDialog &)> handler;
  return handler;
}
std::function<bool(const QString &)> &configurationOpener() {
  static std::function<bool(const QString &)> opener;
  return opener;
}
std::function<Qt::KeyboardModifiers()> &modifierSource() {
  static std::function<Qt::KeyboardModifiers()> source;
  return source;
}

// Stores the control id as a dynamic property, which FindById reads back, and returns the widget
// in its own type so that the call can wrap a new expression.
template <typename W>
W *withId(W *widget, int id) {
  widget->setProperty("ctrlId", id);
  return widget;
}

}  // namespace

QString SetupVersionText() { return QStringLiteral("Version %1 [U]").arg(GetModuleVersionString()); }

CDareVirSetupDlg::CDareVirSetupDlg(CDareVirApp &app, QWidget *parent) : QDialog(parent), m_app(app) {
  setWindowTitle(QStringLiteral("DareVir QPX Setup"));
  // The order is that of the field slots: label i, edit i and Fields()[i] belong together, so the
  // zoom field, i = 5, has control id 1005.
  static const char *const labels[8] = {"Date field:",  "Time field:", "Shutter field:", "Aperture field:",
                                        "Flash field:", "Zoom field:", "Macro field:",   "Resolution field:"};
  auto *grid = new QGridLayout;
  for (int i = 0; i < 8; ++i) {
    m_fieldEdits[i] = withId(new QLineEdit(this), kIdFirstFieldEdit + i);
    m_fieldEdits[i]->setMaxLength(kMaxEditText);
    auto *label = withId(new QLabel(QString::fromLatin1(labels[i]), this), -1);
    label->setBuddy(m_fieldEdits[i]);
    grid->addWidget(label, i, 0);
    grid->addWidget(m_fieldEdits[i], i, 1);
  }
  // The zoom factor stands beside the zoom field: "x 1.5".
  m_zoom = withId(new QLineEdit(this), kIdZoomFactor);
  m_zoom->setMaxLength(39);
  m_zoom->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000.000")) + 12);
  // Row 5 is the zoom field's row in the grid above; if the labels are reordered, this row number
  // must follow.
  grid->addWidget(withId(new QLabel(QStringLiteral("x"), this), -1), 5, 2);
  grid->addWidget(m_zoom, 5, 3);

  m_tags = withId(new QListWidget(this), kIdTagList);
  m_version = withId(new QLabel(this), kIdVersion);
  auto *buttons = new QDialogButtonBox(this);
  QPushButton *ok = withId(buttons->addButton(QDialogButtonBox::Ok), kIdOk);
  withId(buttons->addButton(QDialogButtonBox::Cancel), kIdCancel);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDareVirSetupDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDareVirSetupDlg::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(withId(new QLabel(QStringLiteral("Names of the custom fields in the album :"), this), -1));
  layout->addLayout(grid);
  layout->addWidget(m_tags, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(m_version, 1);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);

  // Runs once all controls exist, so that they can be found by id, and before the edits are
  // filled, so that the localiser cannot replace the user's values.
  m_app.Host().localiseDialog(this, kSetupDialogId);
  // After the localiser: the version is the plug-in's own, never a text of the program.
  m_version->setText(SetupVersionText());
  if (m_app.Host().getProfileString) {
    for (int i = 0; i < 8; ++i) m_fieldEdits[i]->setText(m_app.Fields()[std::size_t(i)].fieldName);
    // Taken from the profile and not from ZoomFactor(): a factor saved earlier in this session is
    // not yet in use, but the dialog should show it.
    m_zoom->setText(m_app.Host().profileString(m_app.Section(), QStringLiteral("ZoomFactor"), QStringLiteral("1")));
  }
  // Lists the map as it was loaded, not the file as it is now. The tag is padded to four small hex
  // digits: 0x3 shows as "Exif 0003 --> " and its field.
  for (const ExifTagEntry &entry : m_app.Tables().tagMap)
    m_tags->addItem(QStringLiteral("Exif %1 --> %2").arg(entry.tag, 4, 16, QLatin1Char('0')).arg(entry.field));
}

// With both keys held it returns before QDialog::accept, so the dialog stays open and the edits
// are neither saved nor lost.
void CDareVirSetupDlg::accept() {
  const Qt::KeyboardModifiers held = modifierSource() ? modifierSource()() : QApplication::keyboardModifiers();
  if ((held & Qt::ShiftModifier) && (held & Qt::ControlModifier)) {
    openConfiguration();
    return;
  }
  if (m_app.Host().canWriteProfile()) {
    for (int i = 0; i < 8; ++i) {
      CameraField &field = m_app.Fields()[std::size_t(i)];
      // Fields() returns a reference, so the new name takes effect in the running plug-in as well
      // as in the profile. An emptied edit is stored as an empty name.
      field.fieldName = m_fieldEdits[i]->text().left(kMaxEditText);
      m_app.Host().writeProfileString(m_app.Section(), field.englishName, field.fieldName);
    }
    // The factor in use changes when the plug-in is loaded next.
    m_app.Host().writeProfileString(m_app.Section(), QStringLiteral("ZoomFactor"), m_zoom->text());
  }
  // Without a function to write the profile, OK just closes the dialog and the names in use stay
  // as they were.
  QDialog::accept();
}

void CDareVirSetupDlg::openConfiguration() {
  const QString path = m_app.ConfigPath();
  // Only a missing file is created; one that exists is opened as it is, so the user's own changes
  // are kept.
  if (!QFileInfo::exists(path)) {
    // The user's copy starts as the map that ships with the plug-in; nothing is said when it
    // cannot be made, as the editor then shows no file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile puts the text in place only on commit, so a failed write leaves no partial file
    // that the exists() test would later take for the user's copy.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(DefaultConfiguration());
      file.commit();
    }
  }
  // Only this file of the plug-in's own is ever handed to the desktop to open.
  if (configurationOpener())
    configurationOpener()(path);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Searches the descendants at any depth but not root itself. Plain labels share the id -1, so only
// the other ids name a single control.
QWidget *FindById(const QWidget *root, int id) {
  if (!root) return nullptr;
  // isValid() matters for id 0: a widget without the property would otherwise convert to 0 and
  // match.
  for (QWidget *w : root->findChildren<QWidget *>())
    if (w->property("ctrlId").isValid() && w->property("ctrlId").toInt() == id) return w;
  return nullptr;
}

// The result is the handler's or exec()'s. Setting an empty function brings back the real dialog,
// and likewise the desktop's opener and the real keyboard for the two setters below.
int RunModal(QDialog &dialog) { return modalHandler() ? modalHandler()(dialog) : dialog.exec(); }
void SetModalHandler(std::function<int(QDialog &)> handler) { modalHandler() = std::move(handler); }
void SetConfigurationOpener(std::function<bool(const QString &)> opener) { configurationOpener() = std::move(opener); }
void SetModifierSource(std::function<Qt::KeyboardModifiers()> source) { modifierSource() = std::move(source); }

}  // namespace darevir
