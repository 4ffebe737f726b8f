// The album window's commands never do nothing without a word: a command with nothing to work on
// cannot be chosen from the menus, and one that finds part of its work impossible or already done
// says so in the status bar.
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtTest/QTest>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureclipboard.h"
#include "core/services.h"
#include "imaging/dib.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::ViewFixture;

class ViewCommands : public ViewFixture {
 protected:
  static bool Run(int id) { return CommandRouter::Instance().Execute(id); }

  // Whether the command can be chosen, as its menu item shows when its menu opens; a command
  // reached only by a key as the key would find it.
  bool Offered(int id) const {
    QAction *item = FindItem(Frame()->MenuResource(ids::IDR_ALBUMTYPE), id);
    if (!item) return CommandRouter::Instance().IsEnabled(id);
    for (QObject *holder : item->associatedObjects())
      if (auto *menu = qobject_cast<QMenu *>(holder)) emit menu->aboutToShow();
    return item->isEnabled();
  }

  QString Message() const { return Frame()->statusBar()->currentMessage(); }

  static QSize JpegSize(const QString &path) {
    HDIB dib = ReadJpegFile(path);
    const QSize size = DIBToQImage(dib).size();
    if (dib) GlobalFree(dib);
    return size;
  }
};

TEST_F(ViewCommands, CommandsWithNothingToWorkOnCannotBeChosen) {
  QGuiApplication::clipboard()->clear();
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  // An empty album.
  for (int id : {ids::ID_SELECT_ALL, ids::ID_INVERT_SELECTION, ids::ID_SELECT_FLAGGED, ids::ID_TOGGLE_FLAG,
                 ids::ID_SHOW_SELECTED, ids::ID_HIDE_SELECTED, ids::ID_HIDE_TOGGLE, ids::ID_TOGGLE_VISIBILITY,
                 ids::ID_SORT_FILENAME, ids::ID_SORT_DATE, ids::ID_UPDATE_THUMBNAILS, ids::ID_UPDATE_ALL_THUMBNAILS,
                 ids::ID_UPDATE_THUMBNAIL, ids::ID_REMOVE_ORPHANS, ids::ID_REDUCE_THUMBNAIL_COLOR, ids::ID_NEXT_PICTURE,
                 ids::ID_PREVIOUS_PICTURE, ids::ID_ROTATE_LEFT, ids::ID_ROTATE_RIGHT, ids::ID_ROTATE_180,
                 ids::ID_PASTE_IMAGE, ids::ID_DELETE, ids::ID_COPY_PICTURES, ids::ID_RENAME}) {
    EXPECT_FALSE(Offered(id)) << id;
  }
  for (int id : {ids::ID_ADD_FILES, ids::ID_ADD_FOLDER, ids::ID_DISPLAY_ALL, ids::ID_SORT_ASCENDING, ids::ID_FILE_SAVE})
    EXPECT_TRUE(Offered(id)) << id;

  // A PNG picture and two JPEG ones; the first is current and selected.
  AddFilesByDialog(view, {WritePng(QStringLiteral("a.png")), WriteJpeg(QStringLiteral("b.jpg")),
                          WriteJpeg(QStringLiteral("c.jpg"))});
  ASSERT_EQ(view->GetPictureCount(), 3);
  Click(view, 0);
  struct Step {
    const char *what;
    std::function<void()> act;
    QList<std::pair<int, bool>> offered;
  } steps[] = {
      {"the PNG picture selected", [] {},
       {{ids::ID_ROTATE_LEFT, false}, {ids::ID_ROTATE_180, false}, {ids::ID_TOGGLE_FLAG, true},
        {ids::ID_SHOW_SELECTED, false}, {ids::ID_HIDE_SELECTED, true}, {ids::ID_PREVIOUS_PICTURE, false},
        {ids::ID_NEXT_PICTURE, true}, {ids::ID_SELECT_FLAGGED, true}, {ids::ID_SORT_FILENAME, true}}},
      {"the last picture", [&] { Click(view, 2); },
       {{ids::ID_ROTATE_RIGHT, true}, {ids::ID_NEXT_PICTURE, false}, {ids::ID_PREVIOUS_PICTURE, true}}},
      {"all flagged and selected", [&] {
         Run(ids::ID_SELECT_ALL);
         Run(ids::ID_TOGGLE_FLAG);
       },
       {{ids::ID_SELECT_FLAGGED, false}, {ids::ID_INVERT_SELECTION, true}}},
      {"all hidden", [&] { Run(ids::ID_HIDE_SELECTED); }, {{ids::ID_HIDE_SELECTED, false}, {ids::ID_SHOW_SELECTED, true}}},
      {"text on the clipboard", [] { QGuiApplication::clipboard()->setText(QStringLiteral("words")); },
       {{ids::ID_PASTE_IMAGE, false}}},
      {"a picture on the clipboard",
       [] {
         QImage image(8, 8, QImage::Format_RGB32);
         image.fill(Qt::green);
         QGuiApplication::clipboard()->setImage(image);
       },
       {{ids::ID_PASTE_IMAGE, true}}},
  };
  for (const Step &s : steps) {
    s.act();
    for (const auto &[id, offered] : s.offered) EXPECT_EQ(Offered(id), offered) << s.what << ": command " << id;
  }
  QGuiApplication::clipboard()->clear();
}

TEST_F(ViewCommands, CommandsThatFindLittleToDoSaySo) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  const QString png = WritePng(QStringLiteral("a.png")), jpeg = WriteJpeg(QStringLiteral("b.jpg"), 64, 48);
  const QString gone = WriteJpeg(QStringLiteral("c.jpg"));
  AddFilesByDialog(view, {png, jpeg, gone});
  ASSERT_EQ(view->GetPictureCount(), 3);
  ASSERT_TRUE(QFile::remove(gone));
  CQuirvelDoc *album = Album(view);
  album->llAlbumFlags &= ~AlbumFlag::HideHidden;  // hidden pictures shown (Display all checked)

  // Turning a PNG and a JPEG picture: the JPEG one turns, the status bar tells about the other.
  Click(view, 0);
  Click(view, 1, Qt::ControlModifier);
  ASSERT_TRUE(Run(ids::ID_ROTATE_RIGHT));
  EXPECT_EQ(JpegSize(jpeg), QSize(48, 64));
  EXPECT_EQ(Message().toStdString(),
            "1 picture(s) turned; 1 left as they are: only JPEG pictures whose files are there can be turned without "
            "loss.");
  // A JPEG picture whose file is gone.
  Click(view, 2);
  ASSERT_TRUE(Run(ids::ID_ROTATE_LEFT));
  EXPECT_TRUE(Message().startsWith(QStringLiteral("0 picture(s) turned; 1 left"))) << Message().toStdString();
  ASSERT_TRUE(Run(ids::ID_UPDATE_THUMBNAIL));
  EXPECT_EQ(Message().toStdString(), QStringLiteral("'%1' does not exist.").arg(gone).toStdString());

  // Thumbnails brought up to date: none changed, one file is missing; then all made again.
  ASSERT_TRUE(Run(ids::ID_UPDATE_THUMBNAILS));
  EXPECT_EQ(Message().toStdString(), "0 thumbnail(s) updated; 1 picture file(s) missing.");
  ASSERT_TRUE(Run(ids::ID_UPDATE_ALL_THUMBNAILS));
  EXPECT_EQ(Message().toStdString(), "2 thumbnail(s) updated; 1 picture file(s) missing.");

  // The thumbnails deeper than 16 bits per pixel.
  int deep = 0;
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) {
    const ThumbnailRef pixels = p->thumbnail();
    const LockedDIB thumbnail(pixels.get());
    deep += thumbnail.valid() && thumbnail.bitCount() > 16 ? 1 : 0;
  }
  struct Step {
    const char *what;
    std::function<void()> act;
    std::string message;
  } steps[] = {
      {"reduce thumbnails", [] { Run(ids::ID_REDUCE_THUMBNAIL_COLOR); },
       QStringLiteral("%1 thumbnail(s) reduced to 16 bits per pixel.").arg(deep).toStdString()},
      {"reduce them again", [] { Run(ids::ID_REDUCE_THUMBNAIL_COLOR); }, "0 thumbnail(s) reduced to 16 bits per pixel."},
      {"remove missing pictures", [] { Run(ids::ID_REMOVE_ORPHANS); },
       "1 picture(s) whose files are missing were removed."},
      {"and again", [] { Run(ids::ID_REMOVE_ORPHANS); }, "0 picture(s) whose files are missing were removed."},
      {"sort by name, descending", [] {
         Run(ids::ID_SORT_DESCENDING);
         Run(ids::ID_SORT_FILENAME);
       }, ""},
      {"the same sort again", [] { Run(ids::ID_SORT_FILENAME); }, "The pictures are already in this order."},
      {"hide while hidden pictures are shown", [&] {
         Click(view, 0);
         Run(ids::ID_HIDE_SELECTED);
       },
       "The pictures are marked hidden; they stay in sight while Display all is checked."},
      {"hidden pictures leave the view: no word", [&] {
         Run(ids::ID_DISPLAY_ALL);
         Click(view, 0);
         Run(ids::ID_HIDE_SELECTED);
       }, ""},
  };
  for (const Step &s : steps) {
    Frame()->SetMessageText(QString());
    s.act();
    EXPECT_EQ(Message().toStdString(), s.message) << s.what;
  }
  EXPECT_EQ(AlbumNames(album), (QStringList{"b.jpg", "a.png"}));

  // A clipboard that offers a bitmap that cannot be read.
  auto *broken = new QMimeData;
  broken->setData(QString::fromLatin1(PictureClipboard::kDibMimeType), QByteArray("not a bitmap"));
  QGuiApplication::clipboard()->setMimeData(broken);
  Frame()->SetMessageText(QString());
  ASSERT_TRUE(Run(ids::ID_PASTE_IMAGE));
  EXPECT_EQ(Message().toStdString(), "The clipboard holds no picture that can be pasted.");
  EXPECT_EQ(album->RecountPictures(), 2);
  QGuiApplication::clipboard()->clear();
}

// Album information opens the album's sheet from its window, or the wizard after File New; the
// windows then follow what the sheet stored.
TEST_F(ViewCommands, AlbumInformationOpensTheSheetOrTheWizard) {
  struct Dialogs : SettingsDialogs {
    void RunSetupSheet(QWidget *, int) override {}
    int RunAlbumInfoSheet(CQuirvelDoc &album, const QString &caption, CView *view, bool wizard, bool *tabs) override {
      calls << QStringLiteral("%1|%2|%3").arg(caption).arg(view == expectedView).arg(wizard);
      album.sAlbumTitle = QStringLiteral("Stored");
      *tabs = true;
      return answer;
    }
    int RunPictureInfo(CView *, MyPicture *, bool) override { return 0; }
    void RunDebugDialog(QWidget *) override {}
    void RunAbout(QWidget *) override {}
    QStringList calls;
    CView *expectedView = nullptr;
    int answer = ids::IDOK;
  } dialogs;
  CQuirvelView *view = NewAlbumView();
  {
    // Without the settings dialogs there is nothing to open.
    ScopedValue none(Services().settingsDialogs, static_cast<SettingsDialogs *>(nullptr));
    EXPECT_FALSE(Offered(ids::ID_ALBUM_INFORMATION));
  }
  ScopedValue installed(Services().settingsDialogs, static_cast<SettingsDialogs *>(&dialogs));
  EXPECT_TRUE(Offered(ids::ID_ALBUM_INFORMATION));
  dialogs.expectedView = view;
  ASSERT_TRUE(Run(ids::ID_ALBUM_INFORMATION));
  EXPECT_EQ(dialogs.calls, QStringList{QStringLiteral("Album information|1|0")});
  EXPECT_EQ(Album(view)->sAlbumTitle, QStringLiteral("Stored"));

  // New album wizard: a new album window, the sheet as a wizard, the flag cleared after it.
  dialogs.calls.clear();
  dialogs.answer = ids::IDCANCEL;
  theApp.OnCommand(ids::ID_FILE_NEW_WIZARD);
  dialogs.expectedView = ActiveView();
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.calls.size(), 1, 5000);
  EXPECT_EQ(dialogs.calls, QStringList{QStringLiteral("Album information|1|1")});
  EXPECT_NE(ActiveView(), view);
  EXPECT_FALSE(theApp.opening().bWizardMode);
}

// Test screen saver starts the screen saver in show mode on this album, named in the profile the
// two programs share; an album never saved leaves the album the screen saver showed before.
TEST_F(ViewCommands, TestScreenSaverShowsThisAlbum) {
  CQuirvelView *view = NewAlbumView();
  {
    const mainframe_test::ScopedScreenSaverFile none(false);
    if (!QFile::exists(GetScreenSaverPath(false))) {
      EXPECT_FALSE(Offered(ids::ID_TEST_SCREENSAVER));
    }
  }
  const mainframe_test::ScopedScreenSaverFile saver(true);
  ASSERT_TRUE(saver.available());
  const QString section = QStringLiteral("ScreenSaver"), key = QStringLiteral("Album");
  theApp.WriteProfileString(section, key, QStringLiteral("/albums/earlier.alb"));
  ASSERT_TRUE(Offered(ids::ID_TEST_SCREENSAVER));
  ASSERT_TRUE(Run(ids::ID_TEST_SCREENSAVER));
  EXPECT_EQ(theApp.GetProfileString(section, key), QStringLiteral("/albums/earlier.alb"));
  const QString path = pictures.path() + QStringLiteral("/show me.alb");
  Album(view)->SetPathName(path, false);
  ASSERT_TRUE(Run(ids::ID_TEST_SCREENSAVER));
  EXPECT_EQ(theApp.GetProfileString(section, key), path);
  // (Opening the program also starts the desktop's database updates.)
  const QString started = GetScreenSaverPath(false) + QStringLiteral(" /s");
  EXPECT_EQ(startedPrograms.filter(GetScreenSaverPath(false)), QStringList({started, started}));
}

}  // namespace
