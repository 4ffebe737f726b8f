// The camera plug-in's set-up dialog ("DareVir QPX Setup", dialog 181): the custom fields of the
// first eight field slots and the zoom factor, saved in the profile on OK; the tag map listed.
// OK with Shift and Ctrl held opens the configuration file instead (made from the map that ships
// with the plug-in when the user has none yet) and leaves the dialog open.
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace darevir {

class CDareVirApp;

// Control ids: the program's dialog localiser and the tests find the controls by them.
enum SetupControl : int {
  kIdFirstFieldEdit = 1000,  // to 1007: the custom fields of slots 201 to 208
  kIdZoomFactor = 1008,
  kIdTagList = 1639,
  kIdVersion = 1061,
  kIdOk = 1,
  kIdCancel = 2,
};
constexpr int kSetupDialogId = 181;

class CDareVirSetupDlg : public QDialog {
 public:
  CDareVirSetupDlg(CDareVirApp &app, QWidget *parent);

  void accept() override;

 private:
  void openConfiguration();
  CDareVirApp &m_app;
  QLineEdit *m_fieldEdits[8] = {};
  QLineEdit *m_zoom = nullptr;
  QListWidget *m_tags = nullptr;
  QLabel *m_version = nullptr;
};

// The version text the dialog shows: the program version the plug-in was built with.
QString SetupVersionText();

// The first child with that control id, or null.
QWidget *FindById(const QWidget *root, int id);

// Runs a dialog modally; the tests put a handler in place of the user (it returns the result).
int RunModal(QDialog &dialog);
void SetModalHandler(std::function<int(QDialog &)> handler);
// What opens the configuration file in the desktop's editor; the tests put a recorder in place.
void SetConfigurationOpener(std::function<bool(const QString &path)> opener);
// Which modifier keys are held; the tests say.
void SetModifierSource(std::function<Qt::KeyboardModifiers()> source);

}  // namespace darevir
