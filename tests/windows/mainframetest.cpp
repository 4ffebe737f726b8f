// The main-window test fixture.
#include "tests/windows/mainframetest.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include "core/app.h"
#include "platform/profilestore.h"
#include "windows/childframe.h"
#include "windows/commandactions.h"
#include "windows/mainframe.h"
#include "windows/standarddialogs.h"

namespace mainframe_test {

FakeAlbumView::FakeAlbumView(CDocument &document) {
  setObjectName(QStringLiteral("FakeAlbumView"));
  document.AddView(this);
}

// Each call appends one line of text, with the flag printed as 0 or 1: folder "a", true and 2 give
// "folder:a:1:2".
void FakeAlbumView::AddFolder(const QString &folder, bool detectKind, int flags) {
  refreshes << QStringLiteral("folder:%1:%2:%3").arg(folder).arg(detectKind).arg(flags);
}

// The id is captured by value, so each run of the command appends its own id and two runs leave
// two entries.
void FakeAlbumView::Handle(int id) {
  m_commands.On(id, [this, id] { commands << id; });
}

// Nothing is executed. The call is stored as text joined by bars, with the booleans as 0 or 1, and
// success is always reported.
bool RecordingScriptHost::RunScript(const QString &script, int language, bool show, bool post, bool editOnly) {
  runs << QStringLiteral("%1|%2|%3|%4|%5").arg(script).arg(language).arg(show).arg(post).arg(editOnly);
  return true;
}

void MainFrameFixture::SetUp() {
  InstallMainFrameServices();
  InstallStandardDialogs();
}

// theApp is global, so whatever a test leaves in it would reach the next one. The slideshow fields
// are reset before ExitInstance runs.
void MainFrameFixture::TearDown() {
  theApp.slideshow().nSlideshowMode = 0;
  theApp.slideshow().pFullScreenWnd = nullptr;
  // Either condition is enough, so a start that failed after creating the frame is still shut
  // down.
  if (theApp.m_bInitDone || g_pMainFrame) theApp.ExitInstance();
  theApp.m_hLangDll.reset();
  theApp.m_customTools.clear();
  for (int kind : {kThumbnailWindow, kListWindow, kSheetLayoutWindow}) SetChildViewFactory(kind, {});
}

// A failed ASSERT returns from this helper only; the calling test carries on unless it checks for
// the failure itself.
void MainFrameFixture::Start(const QStringList &arguments) {
  ASSERT_TRUE(theApp.InitInstance(QStringList{QStringLiteral("Quirvel")} + arguments));
  ASSERT_NE(Frame(), nullptr);
}

CMainFrame *MainFrameFixture::Frame() const { return dynamic_cast<CMainFrame *>(g_pMainFrame); }

CChildFrame *MainFrameFixture::ActiveChild() const { return Frame() ? Frame()->GetActiveChild() : nullptr; }

// Needs a successful Start, because Frame() is dereferenced unchecked. A wrong window count is
// recorded as a failure, but the active child is still returned.
CChildFrame *MainFrameFixture::NewAlbumWindow() {
  // The wizard that File New posts is not part of these tests.
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("NoWizNewFile"), theApp.m_strVersion);
  const int before = int(Frame()->MdiArea()->subWindowList().size());
  theApp.OnFileNew();
  EXPECT_EQ(Frame()->MdiArea()->subWindowList().size(), before + 1);
  return ActiveChild();
}

void MainFrameFixture::UseFakeViews(int kind) {
  SetChildViewFactory(kind, [](CDocument &document) -> CView * { return new FakeAlbumView(document); });
}

FakeAlbumView *MainFrameFixture::ActiveFakeView() const {
  return ActiveChild() ? dynamic_cast<FakeAlbumView *>(ActiveChild()->GetActiveView()) : nullptr;
}

QList<int> MainFrameFixture::ToolbarIds() const {
  QList<int> result;
  // Separators become 0, so the list keeps the position of every toolbar entry.
  for (QAction *a : Frame()->ToolBar()->actions()) result << (a->isSeparator() ? 0 : CommandActions::CommandIdOf(a));
  return result;
}

QStringList MainFrameFixture::MenuBarTitles() const {
  QStringList titles;
  for (QAction *a : Frame()->menuBar()->actions()) titles << a->text();
  return titles;
}

// Searches depth first, testing an item before its submenu. An item without a submenu passes null
// down, which the first check ends.
QAction *MainFrameFixture::FindItem(QMenu *menu, int id) {
  if (!menu) return nullptr;
  for (QAction *a : menu->actions()) {
    if (CommandActions::CommandIdOf(a) == id) return a;
    if (QAction *inner = FindItem(a->menu(), id)) return inner;
  }
  return nullptr;
}

// The lock is held for the object's lifetime, so other holders of the same lock file wait their
// turn.
ScopedScreenSaverFile::ScopedScreenSaverFile(bool makeFile)
    : m_lock(std::make_unique<QLockFile>(GetScreenSaverPath(false) + QStringLiteral(".test-lock"))) {
  EXPECT_TRUE(m_lock->lock());
  const QString saver = GetScreenSaverPath(false);
  // An existing file is left alone and m_made is not set, so the destructor removes only a file
  // created here.
  if (!makeFile || QFile::exists(saver)) return;
  QFile file(saver);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.close();
  m_made = file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ScopedScreenSaverFile::~ScopedScreenSaverFile() {
  // Members are destroyed after this body, so the file is removed while the lock is still held.
  if (m_made) QFile::remove(GetScreenSaverPath(false));
}

bool ScopedScreenSaverFile::available() const { return QFileInfo(GetScreenSaverPath(false)).isExecutable(); }

// Rows are numbered from 0 and Count is their total: two tools give Count 2 with Caption_0 and
// Caption_1. An empty list writes just Count 0.
void WriteTools(std::initializer_list<ToolRow> tools) {
  const QString section = QStringLiteral("CustomTools");
  QList<ProfileStore::Change> changes{{section, QStringLiteral("Count"), QString::number(tools.size())}};
  int n = 0;
  for (const ToolRow &t : tools) {
    changes << ProfileStore::Change{section, QStringLiteral("Caption_%1").arg(n), QString::fromUtf8(t.caption)}
            << ProfileStore::Change{section, QStringLiteral("VirtualKeyCode_%1").arg(n), QString::number(t.key)}
            << ProfileStore::Change{section, QStringLiteral("Modifiers_%1").arg(n), QString::number(t.modifiers)}
            << ProfileStore::Change{section, QStringLiteral("Cmd_%1").arg(n), QString::fromUtf8(t.command)};
    ++n;
  }
  ProfileStore::instance().apply(changes);
}

QStringList ItemTexts(QMenu *menu) {
  QStringList texts;
  for (QAction *a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

// Looks at the top level only and compares the full text, including any ampersand. Null means no
// match or a matching item without a submenu.
QMenu *PopupOf(QMenu *menu, const QString &title) {
  for (QAction *a : menu->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

}  // namespace mainframe_test
