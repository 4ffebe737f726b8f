// The program's setup sheet driven through its widgets: what OK writes into the profile (keys and
// value forms) and into the application, that Cancel and refused input leave both as they were,
// the pages' own rules (file kinds, navigation bits, the rectangle, monitors, columns, extensions,
// transitions, joystick map), and that every page keeps its controls inside.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/listviewcolumn.h"
#include "core/services.h"
#include "core/valueforms.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "settings/albuminfosheet.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "slideshow/transitionclock.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionpreview.h"
#include "slideshow/transitionservices.h"
#include "tests/core/albumfixtures.h"
#include "tests/settings/sheetcontrols.h"
#include "tests/support/testsupport.h"
#include "tests/windows/printing/fakeprinter.h"
#include "windows/controls/colorbutton.h"
#include "windows/ctrlid.h"
#include "windows/fontchooser.h"
#include "windows/mydialog.h"

namespace {

using print_test::PrinterWithMargins;
using testing_support::MessageRecorder;
using testing_support::ScopedProfile;

using sheet_controls::Find;
using sheet_controls::Type;

// A disabled button ignores click(), so the enabled state is asserted first and a dead control
// fails here instead of as a puzzling missing value later. ASSERT_TRUE returns from this helper
// only: the calling test carries on. A check box is toggled by the click, so the outcome depends
// on the state it had.
void Click(QWidget *page, int id) {
  if (auto *b = Find<QAbstractButton>(page, id)) {
    ASSERT_TRUE(b->isEnabled()) << "button " << id;
    b->click();
  }
}

QString Stored(const QString &key, const QString &section = QStringLiteral("Settings")) {
  return ProfileStore::instance().readString(section, key, QStringLiteral("<none>"));
}

// Reduces the recorded requests to their texts, so a whole sequence can be compared at once or
// printed when an assertion fails.
QStringList Texts(const QList<MessageRequest> &shown) {
  QStringList out;
  for (const MessageRequest &r : shown) out << r.text;
  return out;
}

// Reads the raw file rather than the store's values, so a rewritten, reordered or added line also
// counts as a change. A file that cannot be opened gives an empty array, which makes "no file
// before, no file after" compare equal.
QByteArray ProfileBytes() {
  QFile f(ProfileStore::instance().filePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Flattens the settings into "key=value" lines, so two snapshots of the application can be
// compared with one EXPECT_EQ and a difference names its key.
QStringList SettingTexts() {
  QStringList out;
  for (const SettingEntry &e : theApp.EnumerateSettings()) out << e.key + QLatin1Char('=') + e.valueText;
  return out;
}

// Answers the modal dialogs the pages open (font and colour choosers) with a function.
class DialogAnswers {
 public:
  // Setting a handler returns the one it replaces, which is kept for the destructor. The answer
  // therefore holds for the enclosing block only, and nested objects must end in reverse order, as
  // block scope ensures.
  explicit DialogAnswers(std::function<int(QDialog &)> answer)
      : m_previous(MessageService::setDialogHandler(std::move(answer))) {}
  ~DialogAnswers() { MessageService::setDialogHandler(std::move(m_previous)); }

 private:
  MessageService::DialogHandler m_previous;
};

// The display-string builder: appends a mark to the text it is given.
class MarkingBuilder : public DisplayStringBuilder {
 public:
  CView *AlbumView(CQuirvelDoc *) override { return nullptr; }
  MyPicture *CurrentPicture(CView *) override { return nullptr; }
  // Returns true as an accepted dialog would, without showing anything. The appended " %FS" makes
  // the builder's work visible in the result: "%FN" comes back as "%FN %FS". None of the view,
  // album and picture arguments are looked at.
  bool Run(QWidget *, CView *, CQuirvelDoc *, MyPicture *, QString &text) override {
    text += QStringLiteral(" %FS");
    ++runs;
    return true;
  }
  int runs = 0;
};

// A clock that moves on a fixed step at every reading, so test transitions end at once.
class QuickClock : public TransitionClock {
 public:
  void Start() override { now = 0; }
  // Time advances only by being read: after Start the readings are 250, 500, 750, 1000, so the
  // fourth one is already a full second. No real waiting takes place, and a loop that runs until
  // its duration is over always ends.
  qint64 ElapsedMs() override { return now += 250; }
  qint64 now = 0;
};

// An extension as the loader would give it.
class FakeXtension : public QuirvelXtension {
 public:
  // An extension that is not loaded still carries its name and path, plus the reason "It is
  // broken.", which the extension test expects at the end of the page's message.
  FakeXtension(const QString &name, const QString &path, bool loaded) : loaded(loaded) {
    m_strName = name;
    m_strPath = path;
    if (!loaded) m_strLoadError = QStringLiteral("It is broken.");
  }
  bool IsLoaded() const override { return loaded; }
  bool loaded;
};

// Gives each test an application in a known state: default settings, an empty favourites list, one
// monitor and a fresh transition engine. What a test installs in the global services and hooks is
// taken back in TearDown, since theApp and the services outlive the fixture.
class SetupSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsTable::Reset(theApp.settings());
    // The key pattern numbers the entries with two digits, which is why the tests look for FA_01
    // and FA_02 in the section FavoriteAlbums.
    theApp.recent().pFavorites =
        std::make_unique<RecentFileList>(QStringLiteral("FavoriteAlbums"), QStringLiteral("FA_%02d"), 8, 30);
    // One monitor is the starting point. Tests that need a choice of monitors build a larger table
    // before they open the sheet.
    theApp.BuildMonitorTable({QRect(0, 0, 1920, 1080)});
    theApp.LoadJoystickCommandMap(0);
    theApp.LoadListViewCols();
    // The order matters from here on: installing the services must come first because
    // createTransitionEngine is called two statements later, and the list is emptied before the
    // new engine is made so that nothing from an earlier test remains in it.
    InstallTransitionServices();
    ClearTransitionList();
    theApp.m_pTransitions.reset(Services().createTransitionEngine());
    ASSERT_NE(TheTransitionEngine(), nullptr);
    // The engine is handed the address of a fixture member. That holds because TearDown destroys
    // the engine, and members are destroyed only after TearDown has run.
    TheTransitionEngine()->SetClock(&clock);
    m_oldBuilder = SetDisplayStringBuilder(&builder);
    // A copy of the hooks as they were before the test. Tests assign their own functions to
    // SetupHooks(), and TearDown puts this copy back.
    hooks = SetupHooks();
  }
  void TearDown() override {
    // Hooks set by a test may hold references to its local variables, which are gone by now, so
    // they are replaced before anything else is undone.
    SetupHooks() = hooks;
    SetDisplayStringBuilder(m_oldBuilder);
    theApp.m_pTransitions.reset();
    ClearTransitionList();
    Services().createTransitionEngine = nullptr;
    // The application's list holds plain pointers, so the objects are deleted first and the list
    // cleared right after, leaving no dangling entries for the next test.
    qDeleteAll(theApp.m_plugins);
    theApp.m_plugins.clear();
    theApp.m_pluginFailures.clear();
    theApp.recent().pFavorites.reset();
    // Both choosers can be lambdas that refer to locals of the finished test. Emptying them keeps
    // a later test from calling into variables that no longer exist.
    Services().chooseFileToOpen = nullptr;
    Services().chooseFileToOpenIn = nullptr;
  }

  // Uses show(), which returns at once, instead of a modal loop, so the test itself can go on to
  // work the controls. The sheet has no parent; the returned pointer owns it. Settings, hooks and
  // monitors that a page should show have to be set before this call.
  std::unique_ptr<CSetupPropSheet> Open(int first = 0) {
    auto sheet = std::make_unique<CSetupPropSheet>(QStringLiteral("Quirvel setup"), nullptr, first);
    sheet->show();
    return sheet;
  }
  // Returns nothing because the fatal ASSERT_NE is allowed only in functions returning void.
  // Whether the sheet closed is left to the caller to check, since OK may be refused.
  static void Press(CSetupPropSheet &sheet, int id) {
    QPushButton *b = sheet.GetButton(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
  }
  // Activating a page also leaves the current one, so a bad value there makes this fail.
  // EXPECT_TRUE is used because a function with a return value cannot hold a fatal assertion; the
  // page is returned even then, in its own type so that its accessors can be used.
  template <typename P>
  static P *Visit(CSetupPropSheet &sheet, P *page) {
    EXPECT_TRUE(sheet.SetActivePage(page));
    return page;
  }

  // Members are built in this order and destroyed in reverse, so the profile is in place before
  // the other members and outlasts them.
  ScopedProfile profile;
  MessageRecorder messages;
  QuickClock clock;
  MarkingBuilder builder;
  SetupSheetHooks hooks;
  DisplayStringBuilder *m_oldBuilder = nullptr;
};

// The titles carry "&&" because a single ampersand marks a mnemonic in Qt; the tab shows one "&".
// Apply and Help are expected to be absent altogether, not just disabled.
TEST_F(SetupSheet, HasItsPagesInOrderWithoutApplyOrHelp) {
  auto sheet = Open();
  QStringList titles;
  for (int i = 0; i < sheet->GetPageCount(); ++i) titles << sheet->GetPage(i)->windowTitle();
  EXPECT_EQ(titles, (QStringList{"Files", "Printer", "Display && Slideshow", "Colors", "Transitions", "Monitors", "QPX",
                                 "List view"}));
  EXPECT_EQ(sheet->GetButton(ids::ID_APPLY_NOW), nullptr);
  EXPECT_EQ(sheet->GetButton(ids::IDHELP), nullptr);
  // The file kinds the user can choose, from the kind strings.
  QListWidget *kinds = sheet->FilesPage()->FileKinds();
  // Each item keeps its kind number in Qt::UserRole. The number is also the bit the kind has in
  // FileTypes, which is why the video kind, 31, stands apart from 1 to 8.
  QList<int> listed;
  for (int i = 0; i < kinds->count(); ++i) listed << kinds->item(i)->data(Qt::UserRole).toInt();
  EXPECT_EQ(listed, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 31}));
  EXPECT_EQ(kinds->item(0)->text(), QStringLiteral("Windows Bitmap (*.bmp)"));
  // The program's settings dialogs offer the sheet.
  SettingsDialogs *previous = Services().settingsDialogs;
  // The service pointer is global, so the earlier one is put back after the check.
  InstallSettingsDialogs();
  EXPECT_TRUE(Services().settingsDialogs->HasSetupSheet());
  Services().settingsDialogs = previous;
}

// Only the Files page is shown when OK is pressed. Keys belonging to pages that were not visited
// must stay out of the profile, so the set of keys is compared as a whole: one key too many fails
// as surely as one missing.
TEST_F(SetupSheet, OkAtOnceWritesTheFilesKeysFavouritesAndNavigationOnly) {
  theApp.settings().nFileTypes |= 1u << 12;      // a kind the list does not show
  theApp.settings().nUseNavigation |= 0x100;     // a bit no page shows
  theApp.recent().pFavorites->Add(QStringLiteral("/albums/b.alb"));
  // Add puts the newest entry in front, so a.alb, added last, is expected as FA_01 and b.alb as
  // FA_02.
  theApp.recent().pFavorites->Add(QStringLiteral("/albums/a.alb"));
  auto sheet = Open();
  Press(*sheet, ids::IDOK);
  EXPECT_FALSE(sheet->isVisible());
  const QStringList keys = ProfileStore::instance().keys(QStringLiteral("Settings"));
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
            (QSet<QString>{"EditorApp", "FileTypes", "JPEGQuality", "JPEGProgressive", "JPEGNoChromaSubsampling",
                           "GIFInterlaced", "PNGInterlaced", "DateTimeFormat", "StretchMode", "UseNavigation"}));
  // The value is bits 1 to 8 plus bit 31: 510 + 2147483648 = 2147484158. Bit 12, set above, is
  // gone, because the page builds the number from the kinds it lists.
  EXPECT_EQ(Stored("FileTypes"), QStringLiteral("2147484158"));
  // Navigation behaves the other way round from the file kinds: bits without a control are carried
  // over. The default 3 with the extra 0x100 gives 259.
  EXPECT_EQ(Stored("UseNavigation"), QString::number(3 | 0x100));
  EXPECT_EQ(Stored("DateTimeFormat"), QStringLiteral("%Y/%m/%d - %H:%M:%S"));
  EXPECT_EQ(Stored("FA_01", "FavoriteAlbums"), QStringLiteral("/albums/a.alb"));
  EXPECT_EQ(Stored("FA_02", "FavoriteAlbums"), QStringLiteral("/albums/b.alb"));
  // The column and transition sections are absent too, so an unedited sheet does not freeze
  // today's defaults into the profile.
  EXPECT_FALSE(ProfileStore::instance().sections().contains(QStringLiteral("ListViewCols")));
  EXPECT_FALSE(ProfileStore::instance().sections().contains(QStringLiteral("Transitions")));
  EXPECT_TRUE(messages.shown.isEmpty()) << Texts(messages.shown).join(QLatin1Char('|')).toStdString();
}

// Every control of every page changed, then OK: the profile holds what each page writes, in the
// profile's value forms, and the application the same values.
TEST_F(SetupSheet, EveryControlOfEveryPageReachesTheProfileOnOk) {
  theApp.settings().nDebug = 2;  // the windowed view and its rectangle are shown
  // A second monitor is needed because the button for choosing monitors is disabled when there is
  // only one, and Click would then fail.
  theApp.BuildMonitorTable({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
  // Stands in for the joystick dialog. Its changes come back as NumJoystick = 1 and, for map entry
  // 2, as Joy1CmdBtn2 = 5.
  SetupHooks().joystickSetup = [](QWidget *, int &joystick, std::vector<JoyCommand> &map) {
    joystick = 1;
    map[2].dwButtons = 0x5;
    return true;
  };
  // The margins are given in tenths of a millimetre, so 42 means 4.2 mm. The hook is undone at the
  // end of the test.
  ScopedHook fakePrinter(SetPrinterMetricsSource, PrinterWithMargins(42, 45, 49, 44));
  // The path contains a space on purpose: the editor field must put quotes around it, while the
  // same path chosen as a favourite is stored without them.
  Services().chooseFileToOpen = [](QWidget *, const QString &, const QStringList &) {
    return QStringLiteral("/opt/photo editor/edit");
  };
  auto sheet = Open();

  // Files.
  CSetupFilesPage *files = sheet->FilesPage();
  Click(files, 1179);
  EXPECT_EQ(Find<QLineEdit>(files, 1033)->text(), QStringLiteral("\"/opt/photo editor/edit\""));
  QListWidget *kinds = files->FileKinds();
  // Unchecking the rows for kinds 1 and 31 leaves bits 2 to 8: 4 + 8 + 16 + 32 + 64 + 128 + 256 =
  // 508.
  kinds->item(0)->setCheckState(Qt::Unchecked);    // bmp
  kinds->item(8)->setCheckState(Qt::Unchecked);    // video
  Type(files, 1175, QStringLiteral("90"));
  for (int id : {1176, 1565, 1303, 1304, 1331}) Click(files, id);
  Type(files, 1366, QStringLiteral("%d.%m.%Y"));
  // The stored value is not the row number: row 2 is expected in the profile as StretchMode 3.
  Find<QComboBox>(files, 1389)->setCurrentIndex(2);
  Click(files, 1628);  // a favourite chosen as a file

  // Printer.
  auto *printer = Visit(*sheet, sheet->PrinterPage());
  Type(printer, 1041, QStringLiteral("35"));
  Click(printer, 1444);  // the printer's unprintable margins: 4.2, 4.5, 4.9, 4.4 mm
  // Typed after the button has filled in the margins; the other way round, the button would
  // overwrite it. The rounded 4,5,5,4 thus becomes the expected "4,5,5,12".
  Type(printer, 1102, QStringLiteral("12"));
  Click(printer, 1174);
  Click(printer, 1410);
  {
    // The cast to a reference throws if the page opens any other dialog, so a wrong dialog cannot
    // pass unnoticed. Starting from the chooser's current font changes only the size, which is
    // later found as height 11 in FontPrtTh.
    DialogAnswers fonts([](QDialog &d) {
      auto &chooser = dynamic_cast<CFontChooserDlg &>(d);
      QFont f = chooser.CurrentFont();
      f.setPointSize(11);
      chooser.SetCurrentFont(f);
      return int(QDialog::Accepted);
    });
    for (int id : {1014, 1111, 1192}) Click(printer, id);
  }
  // Each of these buttons runs the display-string builder, so the three print strings end in "
  // %FS".
  for (int id : {1279, 1280, 1381}) Click(printer, id);

  // Display & Slideshow.
  auto *display = Visit(*sheet, sheet->SlideshowPage());
  // Clicks toggle, so the result depends on the default of 3. The expected 1148 is 1024 + 64 + 32
  // + 16 + 8 + 4: bits 0 and 1 are cleared, bits 2 to 6 and bit 10 are set.
  for (int id : {1086, 1085, 1108, 1128, 1133, 1620}) Click(display, id);
  Click(display, 1083);  // joystick on: its set-up opens
  Click(display, 1335);
  Type(display, 1334, QStringLiteral("7"));
  // The typed text reaches the profile unchanged, spaces included. The application's own rectangle
  // ends up different, because the monitor chosen further down decides it.
  Type(display, 1621, QStringLiteral("10, 20, 810, 620"));
  const int spins[7] = {1089, 1090, 1094, 1095, 1097, 1099, 1115};
  // Paired by position with the control ids above. The seven values differ from one another, so
  // two fields swapped on the way to the profile would show up.
  const int values[7] = {6, 5, 90, 3, 40, 120, 150};
  for (int i = 0; i < 7; ++i) Find<QSpinBox>(display, spins[i])->setValue(values[i]);
  Find<QRadioButton>(display, 1119)->setChecked(true);

  // Colors.
  auto *colors = Visit(*sheet, sheet->ColorPage());
  // Every button gets its own colour, so a mix-up between two keys is caught. Button 4, for
  // example, gets 14,24,34 and must arrive as ColorScriptNormal.
  for (int i = 0; i < 10; ++i) colors->ColorButton(i)->SetColor(RGB(10 + i, 20 + i, 30 + i));
  {
    // Here the cast is to a pointer, so a dialog other than the font chooser is simply accepted as
    // it stands.
    DialogAnswers pick([](QDialog &d) {
      if (auto *chooser = dynamic_cast<CFontChooserDlg *>(&d)) {
        QFont f = chooser->CurrentFont();
        f.setFamily(QStringLiteral("Monospace"));
        f.setPointSize(12);
        chooser->SetCurrentFont(f);
      }
      return int(QDialog::Accepted);
    });
    Click(colors, 1472);
  }
  // The slide size must not be below the thumbnail size, or OK would be refused; 100 and 120 keep
  // to that rule.
  Type(colors, 1109, QStringLiteral("100"));
  Type(colors, 1110, QStringLiteral("120"));
  QComboBox *sets = colors->TemplateCombo();
  // Row 0 is "<None>", so at least three rows are needed for row 2 to be a real set.
  ASSERT_GT(sets->count(), 2);
  sets->setCurrentIndex(2);
  // The profile stores the id kept in the item's data, not the row, so the id is read here for the
  // comparison after OK.
  const int chosenSet = sets->currentData().toInt();

  // Transitions: the first one leaves random choice.
  auto *transitions = Visit(*sheet, sheet->TransitionsPage());
  ASSERT_GT(transitions->List()->count(), 0);
  QListWidgetItem *first = transitions->List()->item(0);
  // The displayed name is also the key under which the transition's state is stored in the section
  // Transitions; switched off is "0".
  const QString firstName = first->text();
  first->setCheckState(Qt::Unchecked);

  // Monitors: the second monitor only (-1 has every monitor's bit).
  auto *monitors = Visit(*sheet, sheet->MonitorsPage());
  Click(monitors, 1447);
  EXPECT_EQ(monitors->List()->item(0)->checkState(), Qt::Checked);
  // With the first monitor unchecked only bit 1 remains, which gives UseTheseMonitors = 2.
  monitors->List()->item(0)->setCheckState(Qt::Unchecked);

  // List view: one column more.
  auto *columns = Visit(*sheet, sheet->ListViewPage());
  const int before = columns->List()->count();
  // The fields only describe a column; it enters the list when button 1365 is clicked below. With
  // the first column selected, the new one goes in right behind it and is stored as Col_1.
  Type(columns, 1359, QStringLiteral("Keywords"));
  Type(columns, 1361, QStringLiteral("%FK"));
  Type(columns, 1385, QStringLiteral("%FK"));
  Find<QComboBox>(columns, 1466)->setCurrentIndex(2);
  Find<QComboBox>(columns, 1363)->setCurrentIndex(2);
  Click(columns, 1365);
  // The sheet notes that columns were edited. Without an edit the ListViewCols section is not
  // written, as the list view test shows.
  EXPECT_TRUE(sheet->m_bColumnsChanged);

  Press(*sheet, ids::IDOK);
  // Fatal, since a refused OK would make all comparisons below fail for one reason; the recorded
  // messages name it.
  ASSERT_FALSE(sheet->isVisible()) << Texts(messages.shown).join(QLatin1Char('|')).toStdString();

  // One row per key of the section Settings with the exact text expected. A null value, used for
  // FontPrtTh, skips the text comparison: that font is converted and checked by its height after
  // the loop, while the agreement with the application is still tested.
  const struct {
    const char *key, *value;
  } expected[] = {
      {"EditorApp", "\"/opt/photo editor/edit\""},
      {"FileTypes", "508"},  // bits 2..8 (no bmp, no video)
      {"JPEGQuality", "90"},
      {"JPEGProgressive", "1"},
      {"JPEGNoChromaSubsampling", "1"},
      {"GIFInterlaced", "1"},
      {"PNGInterlaced", "1"},
      {"DateTimeFormat", "%d.%m.%Y"},
      {"StretchMode", "3"},
      {"SlideSizePrt", "35"},
      {"Margins", "4,5,5,12"},
      {"FontPrtTh", nullptr},
      {"PrintTitleDS", "%AN - %AC %FS"},
      {"PrintPageNumDS", "Page %PC/%PN %FS"},
      {"PrintThDS", "%FN %FS"},
      {"PrintUseTh", "0"},
      {"UseTranspBackgroundPrt", "1"},
      {"FullScreenRect", "10, 20, 810, 620"},
      {"AutoHideMouse", "7"},
      {"MultiX", "6"},
      {"MultiY", "5"},
      {"MultiPercentage", "90"},
      {"MultiSubMode", "3"},
      {"LineScroll", "3"},
      {"PageScroll", "40"},
      {"WheelScroll", "120"},
      {"JoystickScroll", "150"},
      {"NumJoystick", "1"},
      {"Joy1CmdBtn2", "5"},
      // Space and mouse off, joystick, screen saver, errors on, no waiting for videos, reverse drop,
      // windowed.
      {"UseNavigation", "1148"},
      {"ColorThBk", "10,20,30"},
      {"ColorThSelBk", "11,21,31"},
      {"ColorThText", "12,22,32"},
      {"ColorThCurTxt", "13,23,33"},
      {"ThumbSize", "100"},
      {"SlideSize", "120"},
      {"ColorScriptNormal", "14,24,34"},
      {"ColorScriptBk", "15,25,35"},
      {"ColorScriptComment", "16,26,36"},
      {"ColorScriptKeyword", "17,27,37"},
      {"ColorScriptString", "18,28,38"},
      {"ColorScriptNumber", "19,29,39"},
      {"UseMonitorType", "1"},
      {"UseTheseMonitors", "2"},
  };
  for (const auto &row : expected) {
    const QString key = QString::fromLatin1(row.key);
    if (row.value) {
      EXPECT_EQ(Stored(key), QString::fromLatin1(row.value)) << row.key;
    }
    // The application holds what the profile was given.
    if (key != QLatin1String("FullScreenRect") && key != QLatin1String("Joy1CmdBtn2") && theApp.GetSettingText(key)) {
      // Two keys are left out above: the application's full-screen rectangle follows the chosen
      // monitor rather than the typed text, and the joystick buttons are checked in the command
      // map. Keys for which the application gives no text are skipped too, so the pointer is not
      // null here.
      EXPECT_EQ(*theApp.GetSettingText(key), Stored(key)) << row.key;
    }
  }
  EXPECT_EQ(Stored("DefaultCFTemplate"), QString::number(chosenSet));
  const LOGFONT thumbFont = StringToLogFont(Stored("FontPrtTh"));
  EXPECT_EQ(thumbFont.lfHeight, 11);
  // The font text is not spelled out; it is enough that it no longer equals the default after the
  // family and size were changed.
  EXPECT_NE(Stored("ScriptFont"), SettingsTable::Row(SettingId::ScriptFont).DefaultText());
  // Right and bottom are exclusive, so the monitor at 1920,0 with 1280 x 1024 gives 1920 + 1280 =
  // 3200 and 1024.
  EXPECT_EQ(theApp.settings().rcFullScreen, (RECT{1920, 0, 3200, 1024})) << "the chosen monitor";
  EXPECT_EQ(theApp.input().pJoyCommands[2].dwButtons, 5u);
  EXPECT_EQ(Stored("FA_01", "FavoriteAlbums"), QStringLiteral("/opt/photo editor/edit"));
  EXPECT_EQ(Stored(firstName, "Transitions"), QStringLiteral("0"));
  EXPECT_EQ(ProfileStore::instance().readInt(QStringLiteral("ListViewCols"), QStringLiteral("Count"), 0), before + 1);
  // The format number 530 is 0x212. Its 0x10 bit marks the column as editable and comes with the
  // third display string, here the last field.
  EXPECT_EQ(Stored("Col_1", "ListViewCols"), QStringLiteral("Keywords|%FK|10|530|%FK"));
  EXPECT_EQ(theApp.m_listColumns.size(), before + 1);
}

// Changes a value on each page that can hold one and then cancels. Three things are compared with
// snapshots or known values: the profile's bytes, the application's settings, and the lists
// outside the settings table, which are the columns and the transitions.
TEST_F(SetupSheet, CancelLeavesTheProfileAndTheApplicationAsTheyWere) {
  // Written before the snapshot, so the comparison starts from a profile that already has content.
  ProfileStore::instance().writeString(QStringLiteral("Settings"), QStringLiteral("JPEGQuality"), QStringLiteral("75"));
  const QByteArray profileBefore = ProfileBytes();
  const QStringList settingsBefore = SettingTexts();
  const int columnsBefore = int(theApp.m_listColumns.size());
  auto sheet = Open();
  Type(sheet->FilesPage(), 1175, QStringLiteral("10"));
  Click(sheet->FilesPage(), 1331);
  auto *printer = Visit(*sheet, sheet->PrinterPage());
  Type(printer, 1041, QStringLiteral("55"));
  auto *display = Visit(*sheet, sheet->SlideshowPage());
  Click(display, 1086);
  auto *colors = Visit(*sheet, sheet->ColorPage());
  Type(colors, 1109, QStringLiteral("20"));
  auto *transitions = Visit(*sheet, sheet->TransitionsPage());
  transitions->List()->item(0)->setCheckState(Qt::Unchecked);
  Visit(*sheet, sheet->MonitorsPage());
  auto *columns = Visit(*sheet, sheet->ListViewPage());
  // Removes a column from the page's own list; the application's list must keep its size.
  Click(columns, 1357);
  Press(*sheet, ids::IDCANCEL);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(ProfileBytes(), profileBefore);
  EXPECT_EQ(SettingTexts(), settingsBefore);
  EXPECT_EQ(theApp.m_listColumns.size(), columnsBefore);
  // The check mark was cleared on the page only. The transition object itself changes on OK, so it
  // is still enabled.
  EXPECT_TRUE(TransitionAt(0)->IsEnabled());
}

// A value a field cannot hold is refused with its message when the page is left or OK is pressed;
// the sheet stays open on that page and nothing is written.
TEST_F(SetupSheet, BadInputIsRefusedWithItsMessageAndChangesNothing) {
  // Each arg() fills the lowest numbered marker left, so range.arg(0).arg(100) reads "between 0
  // and 100".
  const QString range = QStringLiteral("Please enter an integer between %1 and %2.");
  // Page index, control, typed text and expected message. Most numbers lie just outside their
  // range, such as 101 for 0 to 100 or 9 for 10 to 320, so a limit that is off by one is noticed.
  // The others are no numbers at all or a rectangle with three parts.
  const struct {
    int page, control;
    const char *text;
    QString message;
  } cases[] = {
      {0, 1175, "101", range.arg(0).arg(100)},
      {0, 1175, "abc", range.arg(0).arg(100)},
      {1, 1041, "0", range.arg(1).arg(200)},
      {1, 1047, "-1", range.arg(0).arg(500)},
      {1, 1102, "501", range.arg(0).arg(500)},
      {2, 1334, "100", range.arg(0).arg(99)},
      {2, 1621, "1,2,3", QStringLiteral("Please enter the rectangle as four integers: left,top,right,bottom.")},
      {3, 1109, "9", range.arg(10).arg(320)},
      {3, 1110, "321", range.arg(10).arg(320)},
      {4, 1491, "20.5", QStringLiteral("Please enter a duration between 0 and 20 seconds.")},
      {4, 1491, "x", QStringLiteral("Please enter a duration between 0 and 20 seconds.")},
  };
  // Shows the rectangle field on page 2, which is hidden without this bit and is used by one of
  // the cases.
  theApp.settings().nDebug = 2;
  const QByteArray before = ProfileBytes();
  for (const auto &c : cases) {
    // The recorder collects over the whole test, so it is emptied for each case; the count of two
    // below depends on it.
    messages.shown.clear();
    auto sheet = Open();
    CMyPropPage *page = sheet->GetPage(c.page);
    ASSERT_TRUE(sheet->SetActivePage(page));
    Type(page, c.control, QString::fromLatin1(c.text));
    // Leaving the page is refused ...
    EXPECT_FALSE(sheet->SetActivePage(c.page == 0 ? 1 : 0)) << c.control;
    // ... and so is OK.
    Press(*sheet, ids::IDOK);
    EXPECT_TRUE(sheet->isVisible()) << c.control;
    EXPECT_EQ(sheet->GetActivePage(), page);
    // One message comes from the refused page change and one from the refused OK. Fatal, because
    // the next check reads the first entry.
    ASSERT_EQ(messages.shown.size(), 2) << c.control << " " << c.text;
    EXPECT_EQ(messages.shown[0].text, c.message) << c.control;
    EXPECT_EQ(ProfileBytes(), before) << c.control;
    Press(*sheet, ids::IDCANCEL);
  }
}

TEST_F(SetupSheet, SlideSizeBelowThumbnailSizeIsRefusedOnTheColorsPage) {
  // Covers both sides of the limit: a slide size of 100 with thumbnails of 120 is refused, while
  // equal sizes are accepted.
  for (const auto &[thumb, slide, refused] : {std::tuple{"120", "100", true}, std::tuple{"100", "100", false}}) {
    messages.shown.clear();
    auto sheet = Open();
    auto *colors = Visit(*sheet, sheet->ColorPage());
    Type(colors, 1109, QString::fromLatin1(thumb));
    Type(colors, 1110, QString::fromLatin1(slide));
    // Leaving the Colors page works even with the bad pair, since each number is within its own
    // range. The two are compared only on OK, which then has to bring the Colors page back to the
    // front.
    Visit(*sheet, sheet->FilesPage());
    Press(*sheet, ids::IDOK);
    EXPECT_EQ(sheet->isVisible(), refused);
    if (refused) {
      EXPECT_EQ(Texts(messages.shown), QStringList{"Slide size should be greater than thumbnail size"});
      EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error !"));
      EXPECT_EQ(sheet->GetActivePage(), sheet->ColorPage());
      EXPECT_FALSE(ProfileStore::instance().contains(QStringLiteral("Settings"), QStringLiteral("ThumbSize")));
      // JPEGQuality belongs to the Files page, whose values are fine. Its absence shows that all
      // pages are checked before any of them writes.
      EXPECT_FALSE(ProfileStore::instance().contains(QStringLiteral("Settings"), QStringLiteral("JPEGQuality")));
      Press(*sheet, ids::IDCANCEL);
    } else {
      EXPECT_EQ(Stored("ThumbSize"), QStringLiteral("100"));
      EXPECT_EQ(Stored("SlideSize"), QStringLiteral("100"));
    }
  }
}

// Values out of a field's range show as their defaults, told once; the program's own stretch mode
// (100), which the page does not offer, survives OK.
TEST_F(SetupSheet, ProfileValuesThatDoNotFitShowTheirDefaultsAndAreToldOnce) {
  // Set directly in the application, as if read from a profile. The quality is above 100, MultiX
  // is below what its spin box takes, and no colour set has the id 4711.
  theApp.settings().nJPEGQuality = 250;
  theApp.settings().nMultiX = 0;
  theApp.settings().nStretchMode = 100;
  theApp.settings().nDefaultCFTemplate = 4711;
  // Cancelled first, then OK: told the first time only.
  for (int round = 0; round < 2; ++round) {
    auto sheet = Open();
    EXPECT_EQ(Find<QLineEdit>(sheet->FilesPage(), 1175)->text(), QStringLiteral("75"));
    // No row stands for the value 100, so the box has no selection. That is what lets OK keep the
    // old number instead of replacing it.
    EXPECT_EQ(Find<QComboBox>(sheet->FilesPage(), 1389)->currentIndex(), -1);
    auto *display = Visit(*sheet, sheet->SlideshowPage());
    EXPECT_EQ(Find<QSpinBox>(display, 1089)->value(), 4);
    auto *colors = Visit(*sheet, sheet->ColorPage());
    EXPECT_EQ(colors->TemplateCombo()->currentIndex(), 0) << "<None>";
    EXPECT_EQ(colors->TemplateCombo()->currentText(), QStringLiteral("<None>"));
    Press(*sheet, round == 0 ? ids::IDCANCEL : ids::IDOK);
    // The recorder is not emptied between the rounds, so the count is for the whole test. After
    // the first round's Cancel the application still holds the bad values, yet opening the sheet
    // again must not add a second message.
    ASSERT_EQ(messages.shown.size(), 1) << "told once, round " << round;
  }
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("JPEGQuality = 250")));
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("MultiX = 0")));
  // The second round's OK stores the defaults that were shown, so the bad values are replaced for
  // good: 250 becomes 75 and 0 becomes 4.
  EXPECT_EQ(Stored("JPEGQuality"), QStringLiteral("75"));
  EXPECT_EQ(Stored("MultiX"), QStringLiteral("4"));
  EXPECT_EQ(Stored("StretchMode"), QStringLiteral("100"));
  EXPECT_EQ(Stored("DefaultCFTemplate"), QStringLiteral("0"));
}

// The typed text is compared as a rectangle, not as characters: "0,0,800,600" equals the current
// one despite the missing spaces and writes nothing. A real change is stored just as it was typed.
TEST_F(SetupSheet, FullScreenRectangleIsWrittenAsTypedOnlyWhenItChanges) {
  theApp.settings().nDebug = 2;
  theApp.settings().rcFullScreen = RECT{0, 0, 800, 600};
  const struct {
    const char *typed;
    const char *stored;  // null: not written
  } cases[] = {{"0, 0, 800, 600", nullptr}, {"0,0,800,600", nullptr}, {"0, 0, 1024, 768", "0, 0, 1024, 768"}};
  for (const auto &c : cases) {
    // Key and rectangle are put back for every case, because an accepted change would otherwise
    // become the next case's starting point.
    ProfileStore::instance().removeKey(QStringLiteral("Settings"), QStringLiteral("FullScreenRect"));
    theApp.settings().rcFullScreen = RECT{0, 0, 800, 600};
    auto sheet = Open();
    auto *display = Visit(*sheet, sheet->SlideshowPage());
    EXPECT_TRUE(Find<QLineEdit>(display, 1621)->isVisibleTo(display));
    Type(display, 1621, QString::fromLatin1(c.typed));
    Press(*sheet, ids::IDOK);
    EXPECT_EQ(Stored("FullScreenRect"), c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("<none>")) << c.typed;
  }
  // Hidden without the diagnostic bit, and the rectangle travels through unchanged.
  theApp.settings().nDebug = 0;
  // Removes what the last case stored, so that a key found after the next OK could come only from
  // that OK.
  ProfileStore::instance().removeKey(QStringLiteral("Settings"), QStringLiteral("FullScreenRect"));
  auto sheet = Open();
  auto *display = Visit(*sheet, sheet->SlideshowPage());
  // isVisibleTo() asks whether the control would show if its page did, so the answer does not
  // depend on which page is in front.
  EXPECT_FALSE(Find<QLineEdit>(display, 1621)->isVisibleTo(display));
  EXPECT_FALSE(Find<QCheckBox>(display, 1620)->isVisibleTo(display));
  Press(*sheet, ids::IDOK);
  EXPECT_EQ(Stored("FullScreenRect"), QStringLiteral("<none>"));
  // This is the rectangle accepted in the loop's last case. It has to survive an OK given while
  // its field is hidden.
  EXPECT_EQ(theApp.settings().rcFullScreen, (RECT{0, 0, 1024, 768}));
}

TEST_F(SetupSheet, JoystickSetupWorksOnACopyThroughTheInstalledDialog) {
  {
    auto sheet = Open();
    auto *display = Visit(*sheet, sheet->SlideshowPage());
    Find<QCheckBox>(display, 1083)->click();
    QPushButton *setup = display->JoystickSetupButton();
    EXPECT_FALSE(setup->isEnabled()) << "no dialog installed";
    EXPECT_FALSE(setup->toolTip().isEmpty());
    Press(*sheet, ids::IDCANCEL);
  }
  int calls = 0;
  bool accept = false;
  // Changes both arguments before giving its answer, even when that answer is false. A page that
  // passed the application's own map, or kept the values after a refusal, would be caught by the
  // checks below.
  SetupHooks().joystickSetup = [&](QWidget *, int &joystick, std::vector<JoyCommand> &map) {
    ++calls;
    EXPECT_EQ(map.size(), theApp.input().pJoyCommands.size());
    joystick = 1;
    map[0].dwButtons = 0x3;
    return accept;
  };
  const std::vector<JoyCommand> before = theApp.input().pJoyCommands;
  for (bool ok : {false, true}) {
    accept = ok;
    auto sheet = Open();
    auto *display = Visit(*sheet, sheet->SlideshowPage());
    // A click toggles, and the previous round's OK may have saved the joystick as on. Clicking
    // without looking would then turn it off and disable the button needed next.
    if (!Find<QCheckBox>(display, 1083)->isChecked()) Find<QCheckBox>(display, 1083)->click();
    ASSERT_TRUE(display->JoystickSetupButton()->isEnabled());
    display->JoystickSetupButton()->click();
    // An accepted dialog reaches the page's member only; a refused one leaves it at 0. The
    // application's map stays as it was until OK is pressed on the sheet.
    EXPECT_EQ(display->m_nJoystick, ok ? 1 : 0);
    EXPECT_EQ(theApp.input().pJoyCommands, before) << "the application changes on OK only";
    Press(*sheet, ids::IDOK);
    EXPECT_EQ(Stored("NumJoystick"), QString::number(ok ? 1 : 0));
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Stored("Joy1CmdBtn0"), QStringLiteral("3"));
  EXPECT_EQ(theApp.input().pJoyCommands[0].dwButtons, 3u);
  // Unchecking the joystick disables its set-up.
  auto sheet = Open();
  auto *display = Visit(*sheet, sheet->SlideshowPage());
  Find<QCheckBox>(display, 1083)->click();
  EXPECT_FALSE(display->JoystickSetupButton()->isEnabled());
  Press(*sheet, ids::IDCANCEL);
}

TEST_F(SetupSheet, MonitorsPageFollowsTheMonitorTable) {
  // The saved choice says "these monitors", which makes no sense with a single one. The page is
  // expected to show the other button as checked and to store 0.
  theApp.settings().nUseMonitorType = 1;
  {
    // One monitor: nothing to choose, and OK stores the whole screen.
    auto sheet = Open();
    auto *page = Visit(*sheet, sheet->MonitorsPage());
    EXPECT_EQ(Find<QLineEdit>(page, 1445)->text(), QStringLiteral("1"));
    EXPECT_EQ(page->List()->item(0)->text(), QStringLiteral(" 1 - 1920 x 1080"));
    EXPECT_TRUE(Find<QRadioButton>(page, 1446)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(page, 1447)->isEnabled());
    EXPECT_FALSE(page->List()->isEnabled());
    EXPECT_EQ(Find<QPushButton>(page, 1486)->isEnabled(), theApp.m_bICMAvailable);
    Press(*sheet, ids::IDOK);
    EXPECT_EQ(Stored("UseMonitorType"), QStringLiteral("0"));
    // The one monitor's bit is set in -1, so it shows checked.
    EXPECT_EQ(Stored("UseTheseMonitors"), QStringLiteral("1"));
  }
  theApp.BuildMonitorTable({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(0, 1080, 800, 600)});
  // Bit 2, so the third monitor is the saved choice.
  theApp.settings().nUseTheseMonitors = 0x4;
  auto sheet = Open();
  auto *page = Visit(*sheet, sheet->MonitorsPage());
  EXPECT_EQ(page->List()->count(), 3);
  // The OK above stored type 0, so the choice has to be switched on again before the list can be
  // used.
  Click(page, 1447);
  EXPECT_TRUE(page->List()->isEnabled());
  EXPECT_EQ(page->List()->item(2)->checkState(), Qt::Checked);
  page->List()->item(2)->setCheckState(Qt::Unchecked);
  page->List()->item(0)->setCheckState(Qt::Checked);
  // Refreshing shows the saved choice again (the table is the one the test built).
  page->FillMonitorList();
  EXPECT_EQ(page->List()->item(2)->checkState(), Qt::Checked);
  // Refilling the list also dropped the mark set on the first monitor, so after this line nothing
  // is checked. An empty choice is stored as -1, which has every monitor's bit, and not as 0.
  page->List()->item(2)->setCheckState(Qt::Unchecked);
  Press(*sheet, ids::IDOK);
  EXPECT_EQ(Stored("UseMonitorType"), QStringLiteral("1"));
  EXPECT_EQ(Stored("UseTheseMonitors"), QStringLiteral("-1")) << "nothing checked";
}

// Follows one list through all its edits: it starts as one, two, because the entry added last
// comes first, and must be saved in the order the page shows.
TEST_F(SetupSheet, FavouritesKeepThePageOrderOnceEach) {
  theApp.recent().pFavorites->Add(QStringLiteral("/albums/two.alb"));
  theApp.recent().pFavorites->Add(QStringLiteral("/albums/one.alb"));
  auto sheet = Open();
  CSetupFilesPage *files = sheet->FilesPage();
  QListWidget *list = files->Favorites();
  EXPECT_EQ(list->count(), 2);
  // Without an album window, Add current adds nothing.
  Click(files, 1629);
  EXPECT_EQ(list->count(), 2);
  // Moving the first up does nothing; moving it down swaps.
  list->setCurrentRow(0);
  files->OnMoveFavorite(-1);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("/albums/one.alb"));
  // The selection moves with the entry: "one" is now in row 1, the last. The second move down
  // therefore has nowhere to go and leaves the row as it is.
  files->OnMoveFavorite(1);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("/albums/one.alb"));
  files->OnMoveFavorite(1);
  EXPECT_EQ(list->currentRow(), 1);
  // The list now reads two, one, two, three. Removing row 3 leaves a repeated "two", and OK must
  // keep only its first place: two, one.
  list->addItem(QStringLiteral("/albums/two.alb"));
  list->addItem(QStringLiteral("/albums/three.alb"));
  list->setCurrentRow(3);
  Click(files, 1630);
  Press(*sheet, ids::IDOK);
  EXPECT_EQ(theApp.recent().pFavorites->Files(), (QStringList{"/albums/two.alb", "/albums/one.alb"}));
  EXPECT_EQ(Stored("FA_01", "FavoriteAlbums"), QStringLiteral("/albums/two.alb"));
  // Two entries remain, so no third key may be left behind by the duplicate.
  EXPECT_EQ(Stored("FA_03", "FavoriteAlbums"), QStringLiteral("<none>"));
}

TEST_F(SetupSheet, MinMarginsRoundTheUnprintableMarginsOrBeepWithoutAPrinter) {
  // The metrics are kept in a local that the source below returns by reference capture, so
  // emptying it later makes the printer disappear while the sheet is open.
  std::optional<PrinterDeviceMetrics> installed = *PrinterWithMargins(42, 45, 49, 44)();
  ScopedHook source(SetPrinterMetricsSource, [&] { return installed; });
  auto sheet = Open();
  auto *printer = Visit(*sheet, sheet->PrinterPage());
  Click(printer, 1444);
  QStringList margins;
  // The order is that of the Margins key. 4.2 gives 4, 4.5 gives 5, 4.9 gives 5 and 4.4 gives 4,
  // so a half is rounded up.
  for (int id : {1047, 1044, 1049, 1102}) margins << Find<QLineEdit>(printer, id)->text();
  EXPECT_EQ(margins, (QStringList{"4", "5", "5", "4"}));
  installed.reset();
  // The 9 is a marker: had the button filled the field without a printer, it would have been
  // replaced.
  Type(printer, 1047, QStringLiteral("9"));
  Click(printer, 1444);
  EXPECT_EQ(Find<QLineEdit>(printer, 1047)->text(), QStringLiteral("9"));
  Press(*sheet, ids::IDCANCEL);
}

TEST_F(SetupSheet, ExtensionsAreAddedAndRemovedAtOnce) {
  // The application's list takes the raw pointer; TearDown deletes whatever is still in it.
  theApp.m_plugins << new FakeXtension(QStringLiteral("Duo"), QStringLiteral("/plugins/QPX_Duo.so"), true);
  theApp.m_pluginFailures = {{QStringLiteral("/plugins/QPX_Old.so"), QStringLiteral("It needs Quirvel 9.0 or later.")}};
  QString chosen, folderShown;
  // Captures both strings by reference: the loop sets the next answer through chosen, and the
  // folder the page asked for is read back from folderShown.
  Services().chooseFileToOpenIn = [&](QWidget *, const QString &, const QStringList &, const QString &folder) {
    folderShown = folder;
    return chosen;
  };
  {
    auto sheet = Open();
    auto *page = Visit(*sheet, sheet->QPXPage());
    EXPECT_FALSE(Find<QPushButton>(page, 1212)->isEnabled()) << "no loader installed";
    Press(*sheet, ids::IDCANCEL);
  }
  // Takes the name from between the underscore and the dot: "/plugins/QPX_Vir.so" gives "Vir.so"
  // and then "Vir". A path containing "Broken" yields an object that is not loaded, to show how
  // the page reports it.
  SetupHooks().loadXtension = [&](const QString &path) -> QuirvelXtension * {
    const QString name = path.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0);
    return new FakeXtension(name, path, !path.contains(QStringLiteral("Broken")));
  };
  SetupHooks().xtensionFolder = [] { return QStringLiteral("/plugins"); };
  auto sheet = Open();
  auto *page = Visit(*sheet, sheet->QPXPage());
  ASSERT_EQ(page->List()->count(), 1);
  EXPECT_EQ(Find<QLineEdit>(page, 1294)->text(), QStringLiteral("Duo (/plugins/QPX_Duo.so)"));
  EXPECT_FALSE(Find<QPushButton>(page, 1217)->isEnabled());
  // What did not load at start-up is listed with its reason.
  ASSERT_EQ(page->FailedList()->count(), 1);
  EXPECT_EQ(page->FailedList()->item(0)->text(), QStringLiteral("QPX_Old.so: It needs Quirvel 9.0 or later."));
  EXPECT_TRUE(page->FailedList()->isVisibleTo(page));
  // Path, expected message and number of extensions afterwards. The first case lies in another
  // folder than the loaded Duo, so the repeat is not recognised by the full path. Only the last
  // case adds one, bringing the count from 1 to 2.
  const struct {
    const char *path;
    const char *message;
    int count;
  } cases[] = {{"/other/QPX_Duo.so", "This is QPX is already loaded !", 1},
               {"/plugins/QPX_Broken.so",
                "This is not a valid QPX file !\n(other possible cause: the QPX needs a newer version of Quirvel)\n\n"
                "It is broken.",
                1},
               {"/plugins/QPX_Vir.so", nullptr, 2}};
  for (const auto &c : cases) {
    messages.shown.clear();
    chosen = QString::fromLatin1(c.path);
    Click(page, 1212);
    EXPECT_EQ(folderShown, QStringLiteral("/plugins")) << "the chooser opens in the plug-in folder";
    EXPECT_EQ(Texts(messages.shown), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{}) << c.path;
    EXPECT_EQ(page->List()->count(), c.count) << c.path;
    // Checked while the sheet is still open: the application's list changes with the click and
    // does not wait for OK.
    EXPECT_EQ(theApp.m_plugins.size(), c.count) << c.path;
  }
  EXPECT_EQ(Stored("Qpx_1", "QPX_U"), QStringLiteral("/plugins/QPX_Duo.so"));
  EXPECT_EQ(Stored("Qpx_2", "QPX_U"), QStringLiteral("/plugins/QPX_Vir.so"));
  page->List()->setCurrentRow(0);  // sorted: Duo
  Click(page, 1213);
  // The remaining entry moves up to number 1 and the old number 2 is removed, so the stored
  // numbers have no gap.
  EXPECT_EQ(Stored("Qpx_1", "QPX_U"), QStringLiteral("/plugins/QPX_Vir.so"));
  EXPECT_EQ(Stored("Qpx_2", "QPX_U"), QStringLiteral("<none>"));
  // Cancel undoes none of it.
  Press(*sheet, ids::IDCANCEL);
  // The size is asserted first because the next line reads element 0.
  ASSERT_EQ(theApp.m_plugins.size(), 1);
  EXPECT_EQ(theApp.m_plugins[0]->m_strName, QStringLiteral("Vir"));
}

TEST_F(SetupSheet, TransitionsPageTestsWithTheDefaultDurationWhenZero) {
  auto sheet = Open();
  auto *page = Visit(*sheet, sheet->TransitionsPage());
  EXPECT_EQ(page->List()->count(), TransitionCount());
  EXPECT_EQ(page->List()->currentRow(), 0);
  // Zero is a valid entry, but there would be nothing to see in a test of that length. The page
  // then uses a default duration and writes it into the field, which is why a number above 0 is
  // read back.
  Type(page, 1491, QStringLiteral("0"));
  // A deep copy, so drawing into the preview later cannot change the picture it is compared with.
  const QImage blank = page->Preview()->Shown().copy();
  Click(page, 1490);
  const double duration = Find<QLineEdit>(page, 1491)->text().toDouble();
  EXPECT_GT(duration, 0);
  EXPECT_NE(page->Preview()->Shown(), blank) << "the test was drawn";
  Click(page, 1492);
  Press(*sheet, ids::IDCANCEL);
  // Without an engine the test buttons are off and the list is empty.
  theApp.m_pTransitions.reset();
  // Both the engine and the list have to go, since the page's list is filled from the transitions
  // and its buttons depend on the engine.
  ClearTransitionList();
  auto again = Open();
  auto *bare = Visit(*again, again->TransitionsPage());
  EXPECT_EQ(bare->List()->count(), 0);
  EXPECT_FALSE(Find<QPushButton>(bare, 1490)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(bare, 1492)->isEnabled());
  Press(*again, ids::IDCANCEL);
}

TEST_F(SetupSheet, ListViewPageEditsTheDefaultColumns) {
  const int count = int(theApp.m_listColumns.size());
  // The second column is edited and moved up below, which needs at least two of them.
  ASSERT_GE(count, 2);
  {
    // Shown but not edited: the defaults stay unwritten.
    auto sheet = Open();
    Visit(*sheet, sheet->ListViewPage());
    Press(*sheet, ids::IDOK);
    EXPECT_FALSE(ProfileStore::instance().sections().contains(QStringLiteral("ListViewCols")));
  }
  auto sheet = Open();
  auto *page = Visit(*sheet, sheet->ListViewPage());
  QListWidget *list = page->List();
  EXPECT_EQ(list->count(), count);
  // The selected column's fields.
  EXPECT_EQ(Find<QLineEdit>(page, 1359)->text(), theApp.m_listColumns[0]->sHeader);
  QStringList alignments;
  for (int i = 0; i < 3; ++i) alignments << Find<QComboBox>(page, 1363)->itemText(i);
  EXPECT_EQ(alignments, (QStringList{"Left", "Center", "Right"}));
  // Update the second column: its width and further integers stay.
  list->setCurrentRow(1);
  Type(page, 1359, QStringLiteral("File name"));
  Find<QComboBox>(page, 1363)->setCurrentIndex(1);
  Click(page, 1364);
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("File name"));
  // Move it up; remove down to one column.
  page->OnMoveColumn(-1);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("File name"));
  // Removal starts at the bottom so that "File name", now in row 0, is the column that is left.
  list->setCurrentRow(list->count() - 1);
  while (list->count() > 1) Click(page, 1357);
  EXPECT_FALSE(Find<QPushButton>(page, 1357)->isEnabled()) << "the last column stays";
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("File name"));
  Press(*sheet, ids::IDOK);
  ASSERT_EQ(theApp.m_listColumns.size(), 1);
  const ListViewColumn &c = *theApp.m_listColumns[0];
  EXPECT_EQ(c.sHeader, QStringLiteral("File name"));
  // The mask leaves out the second hex digit, which holds the editable bit 0x10. Alignment row 1,
  // Center, has to give 0x101 in the rest.
  EXPECT_EQ(c.nFormat & 0xF0F, 0x101);
  EXPECT_EQ(Stored("Count", "ListViewCols"), QStringLiteral("1"));
}

// The same page serves the album's sheet, but there it must work on the album's columns and leave
// the application's defaults and the profile alone.
TEST_F(SetupSheet, ListViewPageInTheAlbumSheetEditsTheAlbumsColumns) {
  std::unique_ptr<CQuirvelDoc> album = album_fixtures::MakeRichAlbum();
  album->listColumns = {ListViewColumn{50, QStringLiteral("Name"), QStringLiteral("%FN"), QString(), 1, 0, 0},
                        ListViewColumn{80, QStringLiteral("Size"), QStringLiteral("%FS"), QString(), 2, 0, 0}};
  const QList<ListViewColumn> original = album->listColumns;
  const int defaults = int(theApp.m_listColumns.size());
  // Identical edits are made twice, first cancelled and then confirmed. The album must equal its
  // original after the first round, so the second starts from the same two columns.
  for (bool ok : {false, true}) {
    CAlbumInfoPropSheet sheet(*album, QStringLiteral("Album information"), nullptr);
    sheet.show();
    CSetupListViewPage *page = sheet.ListViewPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet.SetActivePage(page));
    EXPECT_EQ(page->List()->count(), 2);
    Type(page, 1359, QStringLiteral("Comment"));
    Type(page, 1361, QStringLiteral("%FC"));
    Type(page, 1385, QStringLiteral("%FC"));
    // Adds the column behind the selected first one and leaves it selected, so the next two clicks
    // work on it: the builder turns "%FC" into "%FC %FS", and button 1364 puts that into the list.
    Click(page, 1365);
    Click(page, 1362);  // the display string through the builder
    Click(page, 1364);
    sheet.GetButton(ok ? ids::IDOK : ids::IDCANCEL)->click();
    EXPECT_FALSE(sheet.isVisible());
    if (!ok) {
      EXPECT_EQ(album->listColumns, original);
    }
  }
  ASSERT_EQ(album->listColumns.size(), 3);
  EXPECT_EQ(album->listColumns[1].sHeader, QStringLiteral("Comment"));
  EXPECT_EQ(album->listColumns[1].sDisplayString, QStringLiteral("%FC %FS"));
  EXPECT_EQ(album->listColumns[1].nFormat & 0x10, 0x10) << "a write display string makes it editable";
  // The former second column, recognised by its width of 80, has moved to the third place.
  EXPECT_EQ(album->listColumns[2].nWidth, 80);
  EXPECT_EQ(int(theApp.m_listColumns.size()), defaults) << "the defaults are not the album's";
  EXPECT_FALSE(ProfileStore::instance().sections().contains(QStringLiteral("ListViewCols")));
}

// Guards the layouts against labels or fields that are cut off. The diagnostic bit is set so that
// the normally hidden controls are measured as well.
TEST_F(SetupSheet, EveryPageKeepsItsControlsInside) {
  theApp.settings().nDebug = 2;
  theApp.BuildMonitorTable({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
  auto sheet = Open();
  sheet->adjustSize();
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    CMyPropPage *page = sheet->GetPage(i);
    ASSERT_TRUE(sheet->SetActivePage(page));
    // Lets the pending layout and resize events run; without them the children could still have
    // their positions from before the page was shown.
    QApplication::processEvents();
    // The search goes through all levels, so controls inside group boxes are covered too. Hidden
    // ones and those that are windows of their own, such as popups, are skipped because they take
    // no room on the page.
    for (QWidget *child : page->findChildren<QWidget *>()) {
      if (!child->isVisibleTo(page) || child->isWindow()) continue;
      // A child's geometry is relative to its direct parent, so its corner is mapped to the page
      // before the two rectangles are compared.
      const QRect box(child->mapTo(page, QPoint(0, 0)), child->size());
      EXPECT_TRUE(page->rect().contains(box)) << page->windowTitle().toStdString() << ": " << child->objectName().toStdString();
    }
    // The pictures are for looking at; the result of save() is not checked, so a failed write does
    // not fail the test.
    sheet->grab().save(testing_support::testOutputDir() + QStringLiteral("/setup-sheet-%1.png").arg(i));
  }
  // The album sheet's List view page too.
  std::unique_ptr<CQuirvelDoc> album = album_fixtures::MakeRichAlbum();
  CAlbumInfoPropSheet albumSheet(*album, QStringLiteral("Album information"), nullptr);
  albumSheet.show();
  ASSERT_TRUE(albumSheet.SetActivePage(albumSheet.ListViewPage()));
  QApplication::processEvents();
  CMyPropPage *page = albumSheet.ListViewPage();
  for (QWidget *child : page->findChildren<QWidget *>()) {
    if (!child->isVisibleTo(page) || child->isWindow()) continue;
    EXPECT_TRUE(page->rect().contains(QRect(child->mapTo(page, QPoint(0, 0)), child->size()))) << child->objectName().toStdString();
  }
  albumSheet.grab().save(testing_support::testOutputDir() + QStringLiteral("/albuminfo-listview.png"));
  Press(*sheet, ids::IDCANCEL);
  albumSheet.GetButton(ids::IDCANCEL)->click();
}

}  // namespace
