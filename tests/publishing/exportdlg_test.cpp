// The export dialogs in the program's windows: the thumbnail view's commands open them on its
// album, Start runs the chosen export (and keeps the settings in the profile and the album, only
// then), each kind enables its controls, the HTML settings come back on OK only, the browser opens
// the page and local links are warned of, and a conversion shows its progress, keeps other exports
// out and stops on Close.
#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/encodedtextfile.h"
#include "core/helpers.h"
#include "platform/profilestore.h"
#include "platform/scopedhook.h"
#include "publishing/convertdlg.h"
#include "publishing/exportcommands.h"
#include "publishing/exportdlg.h"
#include "publishing/htmlsettingsdlg.h"
#include "resources/ids.h"
#include "tests/publishing/exporttest.h"
#include "tests/windows/viewtest.h"
#include "windows/quirvelview.h"

namespace {

using view_test::DialogAnswer;

// Finds a control by its object name, at any depth. A wrong name or a wrong type is reported as a
// failure and gives null, so a caller that uses the result at once crashes after the message;
// ClickButton and SetField check it first.
template <typename T>
T *Child(QWidget &dialog, const char *name) {
  T *child = dialog.findChild<T *>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Acts as a user's click does, so a disabled button does nothing.
void ClickButton(QWidget &dialog, const char *name) {
  if (auto *button = Child<QAbstractButton>(dialog, name)) button->click();
}

// Replaces the text as a program does: textChanged is sent, textEdited isn't.
void SetField(QWidget &dialog, const char *name, const QString &text) {
  if (auto *edit = Child<QLineEdit>(dialog, name)) edit->setText(text);
}

// Reads the program's settings from the profile, where a key not yet written comes back empty.
QString Setting(const char *key) {
  return ProfileStore::instance().readString(QStringLiteral("Settings"), QLatin1String(key));
}

// Opens the export and convert dialogs through the view's own commands, on an album of five
// pictures titled Rome.alb. A test works on the dialog inside the function it gives to Command(),
// and checks files, album and profile after the dialog has gone.
class ExportDialogTest : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    InstallExportDialogs();
    view = AlbumWith(Numbered(QStringLiteral("p"), 5));
    // A failed ASSERT here also keeps the test's body from running with a null view.
    ASSERT_NE(view, nullptr);
    Album(view)->SetTitle(QStringLiteral("Rome.alb"));
    output = pictures.file(QStringLiteral("out"));
  }
  void TearDown() override {
    // Every page the dialogs wrote goes through tidy.
    if (export_test::HaveTidy() && !export_test::FilesBelow(output).filter(QStringLiteral(".html")).isEmpty()) {
      const QString errors = export_test::TidyErrorsBelow(output);
      EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }
    // The view's hooks outlive a test, so they are emptied again for the tests that follow.
    CQuirvelView::SetExportAlbumDialog({});
    CQuirvelView::SetConvertDialog({});
    ViewFixture::TearDown();
  }
  // Runs the view's command with the answer given to the dialog it opens; false when none opened.
  bool Command(int id, const std::function<void(QDialog &)> &answer) {
    DialogAnswer handler([&](QDialog &d) {
      answer(d);
      return int(QDialog::Rejected);
    });
    view->OnCommand(id);
    return handler.count == 1;
  }

  CQuirvelView *view = nullptr;
  QString output;
};

}  // namespace

TEST_F(ExportDialogTest, StartWritesTheChosenKindAndTheDialogStaysForTheNext) {
  bool seen = false;
  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    auto *dialog = dynamic_cast<CExportAlbumDlg *>(&d);
    // An ASSERT in here leaves only this function, not the test; seen is set after it, so the
    // check behind the command notices.
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(Child<QLabel>(d, "status")->text(), theApp.LoadString(ids::IDS_EXP_HINT_LIST));
    SetField(d, "outputFolder", output);
    ClickButton(d, "textCsv");
    EXPECT_TRUE(dialog->OnStart());
    EXPECT_EQ(dialog->StatusText(), theApp.LoadString(ids::IDS_EXP_LIST_DONE));
    ClickButton(d, "kindThumbnails");
    EXPECT_TRUE(dialog->OnStart());
    EXPECT_EQ(dialog->StatusText(), theApp.LoadString(ids::IDS_EXP_THUMBS_DONE).arg(5).arg(0));
    ClickButton(d, "kindHtml");
    ClickButton(d, "htmlPages");
    EXPECT_EQ(dialog->StatusText(), theApp.LoadString(ids::IDS_EXP_SAVE_THUMBS_FIRST));
    // Two pictures to a page make three pages of five pictures, which is why Rome03.html is
    // expected below.
    SetField(d, "columns", QStringLiteral("2"));
    SetField(d, "rows", QStringLiteral("1"));
    // Keeps the run from opening the page in a real browser.
    dialog->Settings().startBrowser = false;
    EXPECT_TRUE(dialog->OnStart());
    ClickButton(d, "kindSheet");
    EXPECT_TRUE(dialog->OnStart());
    // The computed cell size is shown after the run.
    EXPECT_NE(Child<QLineEdit>(d, "sheetThumbnail")->text(), QStringLiteral("0"));
    d.resize(d.sizeHint());
    d.grab().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("export-dialog.png")));
  }));
  EXPECT_TRUE(seen);
  // All four kinds wrote into one folder from a single dialog, so the files of one run have to
  // survive the next.
  const QStringList files = export_test::FilesBelow(output);
  EXPECT_TRUE(files.contains(QStringLiteral("list.txt")));
  // Either suffix will do; the picture type is left as the dialog had it.
  EXPECT_TRUE(files.contains(QStringLiteral("p00_th.png")) || files.contains(QStringLiteral("p00_th.jpg")));
  EXPECT_TRUE(files.contains(QStringLiteral("Rome.html")));
  EXPECT_TRUE(files.contains(QStringLiteral("Rome03.html")));
  EXPECT_TRUE(files.contains(QStringLiteral("CS_Rome_alb01.jpg")));
}

TEST_F(ExportDialogTest, SettingsReachTheProfileAndTheAlbumOnlyOnStart) {
  CQuirvelDoc *album = Album(view);
  // Making the album may have marked it as changed. Cleared here, the flag can only come from the
  // dialog.
  album->SetModifiedFlag(false);
  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    SetField(d, "outputFolder", output);
    SetField(d, "columns", QStringLiteral("7"));
    ClickButton(d, "kindHtml");
    ClickButton(d, "close");
  }));
  // The 7 typed above is dropped and the album keeps its 4 columns.
  EXPECT_EQ(album->nHtmlColumns, 4);
  EXPECT_FALSE(album->IsModified());
  EXPECT_TRUE(Setting("ExpListType").isEmpty());

  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    auto *dialog = dynamic_cast<CExportAlbumDlg *>(&d);
    SetField(d, "outputFolder", output);
    SetField(d, "columns", QStringLiteral("7"));
    SetField(d, "affix", QStringLiteral("_small"));
    ClickButton(d, "kindHtml");
    ClickButton(d, "scopeSelected");
    dialog->Settings().startBrowser = false;
    // The result isn't checked: what matters here is that starting stores the settings.
    dialog->OnStart();
  }));
  EXPECT_EQ(album->nHtmlColumns, 7);
  EXPECT_EQ(album->sHtmlThumbAffix, QStringLiteral("_small"));
  EXPECT_EQ(album->sHtmlOutputFolder, output);
  EXPECT_TRUE(album->IsModified());
  EXPECT_EQ(Setting("ExpListType"), QStringLiteral("2"));
  EXPECT_EQ(Setting("ExpSelPicType"), QStringLiteral("2"));
  // No test line sets this font, so the settings that were left alone are stored with the others.
  EXPECT_EQ(Setting("ExpCSFontTitle"), QStringLiteral("Arial,-48,0,700,0,0,0"));

  // The next time the dialog opens with them; a field that is not a number keeps it open.
  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    EXPECT_TRUE(Child<QRadioButton>(d, "kindHtml")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(d, "scopeSelected")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(d, "columns")->text(), QStringLiteral("7"));
    MessageRequest asked;
    ScopedMessageHandler messages([&](const MessageRequest &r) {
      asked = r;
      return mb::IDOK;
    });
    // Not a number, so OnStart() has to refuse. The handler above answers the message that would
    // otherwise wait for a user.
    SetField(d, "rows", QStringLiteral("three"));
    EXPECT_FALSE(dynamic_cast<CExportAlbumDlg &>(d).OnStart());
    EXPECT_EQ(asked.text, theApp.LoadString(ids::IDS_ENTER_INTEGER));
  }));
}

TEST_F(ExportDialogTest, EachKindEnablesItsControls) {
  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    struct Case {
      const char *kind;
      QStringList enabled, disabled;
    };
    // Not a full list of the controls, but those that tell the kinds apart: saveType, for example,
    // is on for thumbnails and sheets and off for lists and HTML pages.
    const Case cases[] = {
        {"kindList",
         {QStringLiteral("outputFile"), QStringLiteral("textCsv")},
         {QStringLiteral("thumbFolder"), QStringLiteral("htmlList"), QStringLiteral("columns"), QStringLiteral("saveType"),
          QStringLiteral("moreHtml"), QStringLiteral("baseName"), QStringLiteral("affix")}},
        {"kindThumbnails",
         {QStringLiteral("thumbFolder"), QStringLiteral("saveType"), QStringLiteral("affix"), QStringLiteral("subFolderLevel")},
         {QStringLiteral("outputFile"), QStringLiteral("columns"), QStringLiteral("moreHtml"), QStringLiteral("backColor")}},
        {"kindHtml",
         {QStringLiteral("htmlFilmStrip"), QStringLiteral("columns"), QStringLiteral("moreHtml"), QStringLiteral("affix"),
          QStringLiteral("backColor")},
         {QStringLiteral("saveType"), QStringLiteral("baseName"), QStringLiteral("textBare")}},
        {"kindSheet",
         {QStringLiteral("baseName"), QStringLiteral("sheetWidth"), QStringLiteral("shadowColor"), QStringLiteral("saveType"),
          QStringLiteral("moreHtml"), QStringLiteral("buildMap")},
         {QStringLiteral("affix"), QStringLiteral("thumbFolder"), QStringLiteral("htmlList")}},
    };
    // The kinds are clicked one after another in the same dialog, so each step has to switch on
    // what the kind before it had switched off, and the other way round.
    for (const Case &c : cases) {
      SCOPED_TRACE(c.kind);
      ClickButton(d, c.kind);
      for (const QString &name : c.enabled)
        EXPECT_TRUE(Child<QWidget>(d, name.toLatin1().constData())->isEnabled()) << name.toStdString();
      for (const QString &name : c.disabled)
        EXPECT_FALSE(Child<QWidget>(d, name.toLatin1().constData())->isEnabled()) << name.toStdString();
    }
  }));
}

TEST_F(ExportDialogTest, AnHtmlExportOpensItsPageAndWarnsOfLinksToLocalFiles) {
  QList<QUrl> opened;
  // Takes the place of the system's browser until the test ends and reports each page as opened.
  ScopedHook<UrlOpener> opener(SetUrlOpener, [&](const QUrl &url) {
    opened << url;
    return true;
  });
  QList<MessageRequest> messages;
  ScopedMessageHandler answer([&](const MessageRequest &r) {
    messages << r;
    return mb::IDOK;
  });
  // A picture that shares no folder with the output folder.
  Album(view)->Order().pictures[1]->setFilePath(QStringLiteral("/nowhere-at-all/far.jpg"));
  // The browser setting is left alone, unlike in the other tests, so the page is opened after the
  // export.
  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    SetField(d, "outputFolder", output);
    ClickButton(d, "kindHtml");
    ClickButton(d, "htmlList");
    EXPECT_TRUE(dynamic_cast<CExportAlbumDlg &>(d).OnStart());
  }));
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QDir(output).filePath(QStringLiteral("Rome.html")))});
  // One message for the whole export, with the number of pictures concerned: only the one moved to
  // the far folder.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].text, theApp.LoadString(ids::IDS_EXP_LOCAL_LINKS).arg(1));
  EXPECT_EQ(messages[0].caption, theApp.messages().strCaptionCaution);
}

TEST_F(ExportDialogTest, TheHtmlSettingsComeBackOnOkOnly) {
  ASSERT_TRUE(Command(ids::ID_EXPORT_ALBUM, [&](QDialog &d) {
    auto &exportDialog = dynamic_cast<CExportAlbumDlg &>(d);
    const int encoding = exportDialog.Settings().encoding;
    int settingsDialogs = 0;
    // Opens the HTML settings from within the export dialog, fills them in and leaves by OK or
    // Cancel. The inner handler answers the second dialog while the outer one is still busy with
    // the first.
    auto edit = [&](bool ok, const QString &limit) {
      DialogAnswer answer([&](QDialog &s) {
        ++settingsDialogs;
        auto *settings = dynamic_cast<CHtmlSettingsDlg *>(&s);
        EXPECT_NE(settings, nullptr);
        // An ASSERT isn't possible in a function that returns a value, so a wrong dialog is turned
        // away by hand.
        if (!settings) return int(QDialog::Rejected);
        // The built-in bullet greys out the path and its button at once.
        auto *builtIn = Child<QCheckBox>(s, "bulletDefault");
        builtIn->setChecked(false);
        EXPECT_TRUE(Child<QLineEdit>(s, "bulletFile")->isEnabled());
        builtIn->setChecked(true);
        EXPECT_FALSE(Child<QLineEdit>(s, "bulletFile")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(s, "bulletSelect")->isEnabled());
        // The rows of the list follow the values of the encoding enum, so the enum value serves as
        // the index.
        Child<QComboBox>(s, "encoding")->setCurrentIndex(CEncodedTextFile::Unicode);
        SetField(s, "filmLimit", limit);
        ClickButton(s, "useScript");
        if (!ok) {
          ClickButton(s, "cancel");
          return s.result();
        }
        ClickButton(s, "ok");
        return s.result();
      });
      exportDialog.OnMoreHtmlSettings();
    };
    // The same entries as in the last call, but cancelled: encoding and film limit have to stay as
    // they were.
    edit(false, QStringLiteral("20"));
    EXPECT_EQ(exportDialog.Settings().encoding, encoding);
    EXPECT_EQ(exportDialog.Settings().maxThumbsFilm, 150);
    {
      // A limit beyond 10000 keeps the dialog open.
      ScopedMessageHandler refuse([](const MessageRequest &) { return mb::IDOK; });
      // One above the highest limit. OK is refused with a message, and none of the entries reaches
      // the export settings.
      edit(true, QStringLiteral("10001"));
      EXPECT_EQ(exportDialog.Settings().maxThumbsFilm, 150);
    }
    edit(true, QStringLiteral("20"));
    EXPECT_EQ(exportDialog.Settings().encoding, int(CEncodedTextFile::Unicode));
    EXPECT_EQ(exportDialog.Settings().maxThumbsFilm, 20);
    EXPECT_TRUE(exportDialog.Settings().useScript);
    // Shows that the function above ran for each of the three calls; without it a dialog that
    // never opened could go unnoticed.
    EXPECT_EQ(settingsDialogs, 3);
  }));
}

TEST_F(ExportDialogTest, AConversionShowsItsProgressKeepsExportsOutAndStopsOnClose) {
  // With the fixture's five pictures these make 25, enough for the run to be still going when it
  // is stopped at five.
  const QStringList more = Numbered(QStringLiteral("q"), 20);
  QStringList paths;
  for (const QString &name : more) paths << WriteJpeg(name, 640, 480);
  AddFilesByDialog(view, paths);
  ASSERT_EQ(view->GetPictureCount(), 25);
  // Set from inside the running conversion and checked after the dialog has gone.
  bool shot = false, exportOpened = false;
  int modeDuringRun = 0;
  ASSERT_TRUE(Command(ids::ID_CONVERT_RESIZE, [&](QDialog &d) {
    auto &dialog = dynamic_cast<CConvertDlg &>(d);
    dialog.SetThreads(2);
    SetField(d, "folder", output);
    Child<QListWidget>(d, "type")->setCurrentRow(1);  // JPEG
    ClickButton(d, "size1");
    d.resize(d.sizeHint());
    // Once a few pictures are done: the dialog as it shows the run, the export held off, then Close.
    QObject::connect(Child<QProgressBar>(d, "progress"), &QProgressBar::valueChanged, &d, [&](int value) {
      // The bar passes 5 once on its way up, so the export command and Close are tried a single
      // time, in the middle of OnStart().
      if (value != 5) return;
      modeDuringRun = theApp.slideshow().nSlideshowMode & 0xFF;
      // Catches an export dialog should one open after all, so that the test fails by its flag
      // instead of waiting for a user.
      DialogAnswer none([&](QDialog &) {
        exportOpened = true;
        return int(QDialog::Rejected);
      });
      view->OnCommand(ids::ID_EXPORT_ALBUM);
      shot = d.grab().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("convert-progress.png")));
      // During a run Close asks for a stop; OnStart() then returns false.
      ClickButton(d, "close");
    });
    // Stopped by the user: not every picture converted, yet done with what was.
    EXPECT_FALSE(dialog.OnStart());
    EXPECT_EQ(dialog.StatusText(), theApp.LoadString(ids::IDS_CONV_DONE));
  }));
  EXPECT_TRUE(shot);
  // While a conversion runs, the low byte of the slideshow mode is 99, and the export command
  // opens nothing. After the run the mode has to be 0 again.
  EXPECT_EQ(modeDuringRun, 99);
  EXPECT_FALSE(exportOpened);
  EXPECT_EQ(theApp.slideshow().nSlideshowMode & 0xFFFF, 0);
  // Stopped after the picture being converted: the first five and none of the last ones.
  const QStringList files = export_test::FilesBelow(output);
  // At least the five that the bar had counted, and fewer than all, since the stop came before the
  // end.
  EXPECT_GE(files.size(), 5);
  EXPECT_LT(files.size(), 25);
  for (const QString &file : files) {
    EXPECT_FALSE(file.startsWith(QLatin1Char('.'))) << file.toStdString();
    // An unreadable file would load as a null image of width 0, so the check covers the files
    // written around the stop as well.
    EXPECT_EQ(QImage(QDir(output).filePath(file)).width(), 640) << file.toStdString();
  }
  // The folder and the file type are kept although the run was stopped; the second row of the list
  // is stored as 2.
  EXPECT_EQ(Album(view)->sConvertText, output);
  EXPECT_EQ(Setting("ConvertFileType"), QStringLiteral("2"));
}

TEST_F(ExportDialogTest, NeitherOpensWhileAShowRuns) {
  // Sets the mode by hand instead of running a show, since the commands look at the mode.
  theApp.slideshow().nSlideshowMode = 2;
  EXPECT_FALSE(Command(ids::ID_EXPORT_ALBUM, [](QDialog &) {}));
  EXPECT_FALSE(Command(ids::ID_CONVERT_RESIZE, [](QDialog &) {}));
  // Put back for the tests that follow, as theApp is shared. The last command then opens its
  // dialog, which shows that the mode was what held the others off.
  theApp.slideshow().nSlideshowMode = 0;
  EXPECT_TRUE(Command(ids::ID_CONVERT_RESIZE, [](QDialog &) {}));
}
