// CMyDialog, the base of the program's dialogs: its texts come from the language file by its
// dialog id when it is first shown, F1 opens the help topic of its dialog id, and context help
// (Shift+F1, then a click on a control) shows the control's popup. It also offers the font chooser
// in points and the Build display string dialog, which several dialogs share. Every modal run goes
// through the message service, so that nothing waits on a dialog nobody can answer.
#pragma once

class QCheckBox;
class QComboBox;

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPoint>
#include <QtWidgets/QDialog>
#include <functional>

#include "platform/dibtypes.h"

class CQuirvelDoc;
class CView;
class MyPicture;
struct LOGFONT;

// A help request: F1 on the window, or context help on one control.
struct HelpRequest {
  bool fromF1 = false;          // F1 without Shift
  QWidget *control = nullptr;   // the control asked about, or none
  int controlId = 0;            // its control id
  QPoint globalPos;             // where the popup goes
};

// The Build display string dialog, which belongs to the album core's display strings. The program
// installs it; the dialogs reach it through CMyDialog::EditDisplayString.
class DisplayStringBuilder {
 public:
  virtual ~DisplayStringBuilder() = default;
  // The album window of an album, or null.
  virtual CView *AlbumView(CQuirvelDoc *album) = 0;
  // The current picture of an album window, or null.
  virtual MyPicture *CurrentPicture(CView *view) = 0;
  // Runs the dialog modally (through MessageService::runModal) starting with text; true after OK,
  // with text replaced by the result.
  virtual bool Run(QWidget *parent, CView *view, CQuirvelDoc *album, MyPicture *picture, QString &text) = 0;
};
// Installs the builder; returns the one it replaces.
DisplayStringBuilder *SetDisplayStringBuilder(DisplayStringBuilder *builder);

class CMyDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CMyDialog(int templateId, QWidget *parent = nullptr);
  ~CMyDialog() override;

  int GetDialogId() const { return m_nTemplateId; }
  // Initialises the dialog (once) and runs it modally through the message service.
  int DoModal();
  // Runs OnInitDialog unless it has run.
  void EnsureInitialized();

  // Localises the texts (when a language file is loaded) and connects the shared buttons (1 OK,
  // 2 Cancel, 1105 Help). Subclasses fill their controls, then call this.
  virtual bool OnInitDialog();
  // Opens the help topic of the dialog id.
  virtual void ShowHelpTopic();
  // F1: the dialog's help topic. Context help on a control: its popup; false when the control has
  // no id of its own or the request is not about a control (the default handling goes on).
  virtual bool OnHelpInfo(const HelpRequest &request);
  virtual void OnOK();
  virtual void OnCancel();

  // The font chooser with the height in points: on OK the chosen font is written back (height in
  // whole points, escapement and orientation kept) and the colour too when one was passed.
  bool ChooseFont(LOGFONT &font, COLORREF *color);
  // Runs the Build display string dialog on text; when no view is given the album's window is
  // used, when no picture is given the view's current picture. True after OK, with text replaced.
  bool EditDisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, QString &text);

  // The dialog's place and size kept in the profile under a name (section "WindowPlacement"); a
  // place no longer on any screen is not taken again, and the size never goes below what the
  // dialog needs.
  void SavePlacement(const QString &name) const;
  void RestorePlacement(const QString &name);

  void setVisible(bool visible) override;
  // OK and Cancel (also Enter and Esc) go through OnOK and OnCancel.
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  bool event(QEvent *event) override;

 private:
  int m_nTemplateId;
  bool m_bInitialized = false;
};

// CMyDialog::EditDisplayString for windows that are not dialogs of their own (property pages).
bool EditDisplayStringIn(QWidget *parent, CView *view, CQuirvelDoc *album, MyPicture *picture, QString &text);

// Appends the display modes that have a name to a list, each with its number as item data.
void AddDisplayModes(QComboBox *list);

// The check boxes of dialogs that edit several pictures at once: 0 off, 1 on, 2 the pictures
// differ (shown undecided; the user may decide it either way, or leave it).
int TriStateValue(const QCheckBox *box);
void ShowTriStateValue(QCheckBox *box, int value);
// Merges one picture's bit into a value that starts at -1 (no picture yet).
void MergeTriState(int &value, bool bit);
// The "Set" box beside a value that is written into every selected picture only when ticked.
QCheckBox *MakeApplyBox(QWidget *parent, int id);

// What a dialog or a property page does on a key press or a context-help event: F1 and help
// events become help requests for OnHelpInfo; true when the event was one of them.
bool HandleHelpEvent(QWidget *window, QEvent *event, const std::function<bool(const HelpRequest &)> &onHelp);
// The popup of a control: the help's text for its id, else its own "What's this" text.
bool ShowControlHelpPopup(QWidget *window, const HelpRequest &request);
// Connects the push buttons of a window with control ids in the table to their handlers.
void ConnectDialogButtons(QWidget *window, const QList<QPair<int, std::function<void()>>> &handlers);
