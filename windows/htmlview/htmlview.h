// CHtmlView: the program's one view of HTML pages, on a real browser engine: the pages of albums
// in slideshows, the pages scripts show as modal dialogs, and any other page the program shows.
// The page's own script runs, and its style sheets apply. The engine starts when the first page
// is shown, not before (htmlengineloader.h).
//
// What a page reads from disk goes through HtmlFileAccess: the trusted folders (those the owner
// gives, and the shown page's own folder) are read freely; a file outside them, whether the page
// loads it or links to it, is read only once the user allows it by name, asked through the
// message service; a refused file is missing to the page. Links of the program's own scheme
// "quirvel://" are handed to the owner (programLink) and go nowhere else; mail links go to the
// desktop; any other scheme unknown to the engine goes nowhere.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWidgets/QFrame>
#include <functional>
#include <memory>
#include <optional>

#include "windows/htmlview/htmlengine.h"
#include "windows/htmlview/htmlfileaccess.h"

class QLabel;
class QStackedLayout;

// How a mail link leaves the program: the desktop's mail program. Tests install their own.
struct HtmlViewHooks {
  std::function<bool(const QUrl &url)> openExternal;
};
HtmlViewHooks &TheHtmlViewHooks();

class CHtmlView : public QFrame, private HtmlPageHost {
  Q_OBJECT
 public:
  explicit CHtmlView(QWidget *parent = nullptr, const HtmlPageOptions &options = {});
  ~CHtmlView() override;

  // Folders (besides the shown page's own) whose files pages may read without asking.
  void SetTrustedFolders(const QStringList &folders);
  const HtmlFileAccess &Access() const { return m_access; }

  // Shows a page: a local file by its path or "file:" address, or an address of the web. A local
  // page that cannot be read (missing, not a regular file, too large) and an engine that cannot
  // start show their reason in the view instead, as plain text, and give false.
  bool Navigate(const QString &pathOrUrl);
  // Loads the page again; completely: bypassing what the engine keeps.
  void Refresh(bool complete = false);
  // Leaves the page for an empty one, so that its script, sounds and timers stop.
  void Blank();

  // The address shown, its title, and why the last page could not be shown (empty when it was).
  QUrl Url() const;
  QString Title() const { return m_title; }
  QString Failure() const { return m_failure; }
  bool PageLoaded() const { return m_loaded; }
  // The engine's widget (null before the first page).
  QWidget *PageWidget() const;

  // Keys that go to the view's parent even while the page has the focus (the show's Escape):
  // otherwise the page takes every key it uses and passes on only the others.
  void SetParentKeys(const QList<int> &keys) { m_parentKeys = keys; }

  // Script in the page's own world at the start of every document, before the page's scripts.
  void SetStartScript(const QString &source);
  // Runs script in the page's world; done gets its value, invalid when the page is gone.
  void RunScript(const QString &source, std::function<void(const QVariant &)> done);

 signals:
  void programLink(const QString &href);
  void loadFinished(bool ok);
  void titleChanged(const QString &title);
  // The page's script asked to close its window.
  void closeRequested();
  // The engine's process that ran the page ended abnormally.
  void pageCrashed();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // --- HtmlPageHost ---
  void ReadLocalFile(const QString &path, FileReply reply) override;
  bool AcceptNavigation(const QUrl &url, bool topFrame) override;
  void ProgramLink(const QString &href) override;
  void LoadFinished(bool ok) override;
  void TitleChanged(const QString &title) override;
  void CloseRequested() override;
  void PageCrashed() override;

  bool EnsurePage();
  void ShowFailure(const QString &text);
  void ShowPage();
  // A file outside the trusted folders: asked about once, one question at a time; then whatever
  // waited for it (a resource's reply, a link to follow) goes on.
  struct Waiting {
    QString path;
    std::function<void(bool allowed)> then;
  };
  void AskAbout(const QString &path, std::function<void(bool allowed)> then);
  void AskNext();
  static void Reply(const QString &path, const FileReply &reply);

  HtmlPageOptions m_options;
  HtmlFileAccess m_access;
  QStringList m_ownerFolders;
  std::unique_ptr<HtmlEnginePage> m_page;
  QStackedLayout *m_stack = nullptr;
  QLabel *m_message = nullptr;
  QString m_startScript;
  QString m_title;
  QString m_failure;
  bool m_loaded = false;
  bool m_pending = false;  // a page asked for has not finished loading
  bool m_blanked = false;  // the view left its page for an empty one
  QList<int> m_parentKeys;
  QQueue<Waiting> m_waiting;
  bool m_asking = false;
};
