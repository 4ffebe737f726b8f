// Stand-ins for what the program installs above the core: a main window that records what it is
// asked, album windows, an album document, a script host and plug-ins. ServicesScope puts the
// installed services back when a test ends.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QObject>

#include "core/app.h"
#include "core/docview.h"
#include "core/services.h"
#include "platform/appevents.h"
#include "platform/scopedhook.h"

namespace fakes {

class ServicesScope : public ScopedValue<ProgramServices> {
 public:
  ServicesScope() : ScopedValue(Services()) {}
};

// Makes a folder the current one for the length of a scope (the log lives in the current folder).
class ScopedWorkingDir {
 public:
  explicit ScopedWorkingDir(const QString &path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
  ~ScopedWorkingDir() { QDir::setCurrent(m_old); }

 private:
  QString m_old;
};

class FakeView : public CView {
 public:
  explicit FakeView(CDocument &doc) { doc.AddView(this); }
  void OnUpdate(CView *, std::intptr_t hint, void *) override { hints << hint; }
  MyPicture *GetCurrentPicture() override { return picture; }
  QList<std::intptr_t> hints;
  MyPicture *picture = nullptr;
};

class FakeAlbum : public CDocument {
 public:
  void SetNActiveTab(int keywordId) override { activeTab = keywordId; }
  CQuirvelDoc *AsAlbum() override { return reinterpret_cast<CQuirvelDoc *>(this); }
  int activeTab = -1;
};

// Records commands posted to the main window and what it was asked to do.
class FakeFrame : public QObject, public MainFrameHost {
 public:
  QWidget *GetWindow() override { return nullptr; }
  QObject *GetMessageTarget() override { return this; }
  void SetMessageText(const QString &text) override { messages << text; }
  void SetStatusInfoText(const QString &text) override { statusInfo = text; }
  void BeginProgress(int) override {}
  void StepProgress(int) override {}
  void EndProgress() override {}
  CView *GetActiveView() override { return views && !views->isEmpty() ? views->last() : nullptr; }
  void Show(bool maximised) override {
    shown = true;
    this->maximised = maximised;
  }
  void Close() override { closed = true; }
  void LocalizeMenus() override { ++localized; }
  void AcceptDroppedFiles(bool accept) override { acceptsDrops = accept; }

  // The commands posted so far (the queue is emptied first).
  QList<int> PostedCommands() {
    QCoreApplication::sendPostedEvents(this);
    return commands;
  }
  bool event(QEvent *e) override {
    if (e->type() == AppMessageEvent::eventType()) {
      auto *m = static_cast<AppMessageEvent *>(e);
      if (m->message() == msg::WM_COMMAND) commands << int(m->wParam());
      return true;
    }
    return QObject::event(e);
  }

  QList<CView *> *views = nullptr;  // the album windows, newest last (owned by the program)
  QList<int> commands;
  QStringList messages;
  QString statusInfo;
  bool shown = false, maximised = false, closed = false, acceptsDrops = false;
  int localized = 0;
};

class FakeScriptHost : public ScriptHost {
 public:
  struct Run {
    QString script;
    int language;
    bool show, post, editOnly;
  };
  bool IsEngineInstalled(int) const override { return true; }
  CallResult CallScriptFunction(const QString &, const QString &, CQuirvelDoc *, MyPicture *, long, int) override {
    return {};
  }
  bool RunScript(const QString &script, int language, bool show, bool post, bool editOnly) override {
    runs.append({script, language, show, post, editOnly});
    return true;
  }
  QList<Run> runs;
};

class FakePlugin : public QuirvelXtension {
 public:
  explicit FakePlugin(bool consumes = false) : m_consumes(consumes) {}
  bool IsLoaded() const override { return true; }
  int FilterMessage(QObject *, QEvent *) override {
    ++filtered;
    return m_consumes ? 1 : 0;
  }
  void ProcessIdle() override { ++idled; }
  int filtered = 0, idled = 0;

 private:
  bool m_consumes;
};

// Installs a fake main window and album windows; the frame is the one the application creates.
struct FakeProgram {
  FakeFrame *frame = nullptr;  // deleted by the application's exit
  QList<FakeAlbum *> albums;
  QList<CView *> views;
  FakeScriptHost scripts;

  FakeProgram() {
    Services().createMainFrame = [this]() -> MainFrameHost * {
      frame = new FakeFrame;
      frame->views = &views;
      return frame;
    };
    Services().createAlbumDocument = [this]() -> CDocument * {
      auto *a = new FakeAlbum;
      albums << a;
      return a;
    };
    Services().setupDocTemplates = [this](const QList<CDocTemplate *> &templates) {
      for (CDocTemplate *t : templates)
        t->SetFrameFactory([this](CDocTemplate &, CDocument &doc) {
          views << new FakeView(doc);
          return true;
        });
    };
    Services().scriptHost = &scripts;
  }
  ~FakeProgram() { qDeleteAll(views); }
};

}  // namespace fakes
