// The screen saver's settings dialog: it shows the stored settings (a 2, "as the program says",
// survives unless its box is changed), stores them all on OK and nothing on Cancel, keeps the delay
// in tenths (2.3 seconds is 23), refuses a delay outside 0 to 600 seconds with the dialog's message
// and stays open, follows the multi-mode rule and keeps random and shuffled order apart, chooses
// the album through the file dialog, and takes its texts from the main program's language file.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include "core/diagnostics.h"
#include "platform/profilestore.h"
#include "resources/ids.h"
#include "screensaver/saverconfigdlg.h"
#include "tests/support/scopedlanguage.h"
#include "tests/support/testsupport.h"
#include "windows/ctrlid.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::ScopedProfile;

// Drives the real settings dialog without running its event loop: a test writes raw strings to the
// profile, opens the dialog, works its controls by id and then reads the profile back. The profile
// is the only link between the two ends, so what a test stores must be in place before Open, which
// reads the settings once. Results are checked as stored text, because the number written for a
// box's state matters as much as its look. The message recorder lets a test see what the dialog
// told the user, or that it said nothing.
class SaverConfigDialog : public testing::Test {
 protected:
  // The dialog on the stored settings, initialised as it opens.
  std::unique_ptr<CSaverConfigDlg> Open() {
    auto dialog = std::make_unique<CSaverConfigDlg>(SaverSettings::Read(ProfileStore::instance()));
    // The dialog is never executed here, so its initialisation has to be asked for; the tests
    // expect the controls to hold the settings as soon as Open returns.
    dialog->EnsureInitialized();
    return dialog;
  }
  template <typename W = QWidget>
  static W *Control(CSaverConfigDlg &dialog, int id) {
    // The cast gives null both for an id that is not there and for a control of another class, so
    // the failure names the id for either case.
    auto *w = qobject_cast<W *>(FindControl(&dialog, id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
  }
  static void Ok(CSaverConfigDlg &dialog) { Control<QPushButton>(dialog, ids::IDOK)->click(); }
  static QString Stored(const char *key) {
    return ProfileStore::instance().readString(QStringLiteral("ScreenSaver"), QString::fromLatin1(key));
  }
  static void Store(const char *key, const QString &value) {
    ProfileStore::instance().writeString(QStringLiteral("ScreenSaver"), QString::fromLatin1(key), value);
  }

  // GoogleTest builds a new fixture for each test, so neither stored values nor recorded messages
  // pass from one test to the next through these members.
  ScopedProfile profile;
  MessageRecorder messages;
};

// Only five keys are written. The other values expected below, such as 4 columns, 3 rows and the
// undecided boxes, are the defaults that reading the settings fills in.
TEST_F(SaverConfigDialog, ShowsTheStoredSettingsAndStoresThemOnOk) {
  Store("Album", QStringLiteral("/albums/Summer.alb"));
  Store("Delay", QStringLiteral("23"));
  Store("Shuffle", QStringLiteral("1"));
  Store("KeywordFilter", QStringLiteral("beach"));
  Store("Visible", QStringLiteral("1"));
  auto dialog = Open();
  EXPECT_EQ(Control<QLineEdit>(*dialog, ids::IDC_SAVER_ALBUM)->text(), QStringLiteral("/albums/Summer.alb"));
  EXPECT_DOUBLE_EQ(Control<QDoubleSpinBox>(*dialog, ids::IDC_SAVER_DELAY)->value(), 2.3);
  EXPECT_EQ(Control<QCheckBox>(*dialog, ids::IDC_SAVER_SHUFFLE)->checkState(), Qt::Checked);
  // Stored 2: shown undecided.
  EXPECT_EQ(Control<QCheckBox>(*dialog, ids::IDC_SAVER_COMMENTS)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(Control<QCheckBox>(*dialog, ids::IDC_SAVER_RANDOM)->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(Control<QRadioButton>(*dialog, ids::IDC_SAVER_FLOATING)->isChecked());
  EXPECT_EQ(Control<QSpinBox>(*dialog, ids::IDC_SAVER_COLUMNS)->value(), 4);
  EXPECT_EQ(Control<QSpinBox>(*dialog, ids::IDC_SAVER_ROWS)->value(), 3);
  EXPECT_EQ(Control<QLineEdit>(*dialog, ids::IDC_SAVER_KEYWORD)->text(), QStringLiteral("beach"));
  EXPECT_EQ(Control<QLabel>(*dialog, ids::IDC_SAVER_VERSION)->text(),
            QStringLiteral("Quirvel Screen Saver ") + GetModuleVersionString());

  Control<QCheckBox>(*dialog, ids::IDC_SAVER_SILENT)->click();
  Control<QSpinBox>(*dialog, ids::IDC_SAVER_COLUMNS)->setValue(7);
  Ok(*dialog);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Stored("Delay"), QStringLiteral("23"));
  EXPECT_EQ(Stored("Silent"), QStringLiteral("1"));
  EXPECT_EQ(Stored("MultiX"), QStringLiteral("7"));
  EXPECT_EQ(Stored("Album"), QStringLiteral("/albums/Summer.alb"));
  // The boxes nobody touched keep their 2.
  EXPECT_EQ(Stored("DisplayComment"), QStringLiteral("2"));
  EXPECT_EQ(Stored("Random"), QStringLiteral("2"));
  EXPECT_EQ(Stored("Multi"), QStringLiteral("2"));
  EXPECT_EQ(Stored("MultiSubMode"), QStringLiteral("2"));
  // OK also writes settings that had no key before: these three were neither stored nor touched,
  // so their defaults now appear in the profile.
  EXPECT_EQ(Stored("SkipNonG"), QStringLiteral("1"));
  EXPECT_EQ(Stored("UseAllVirtSpace"), QStringLiteral("1"));
  EXPECT_EQ(Stored("SetLastAsWallpaper"), QStringLiteral("0"));
  EXPECT_EQ(Stored("Visible"), QStringLiteral("1"));
  EXPECT_TRUE(messages.shown.isEmpty());
}

// Goes both ways through the conversion: 2.3 typed is stored as the whole number 23, and a second
// dialog turns 23 back into 2.3. The second Open is needed because the first dialog still holds
// the typed value.
TEST_F(SaverConfigDialog, TheDelayIsKeptInTenthsOfASecond) {
  auto dialog = Open();
  Control<QDoubleSpinBox>(*dialog, ids::IDC_SAVER_DELAY)->setValue(2.3);
  Ok(*dialog);
  EXPECT_EQ(Stored("Delay"), QStringLiteral("23"));
  auto again = Open();
  EXPECT_DOUBLE_EQ(Control<QDoubleSpinBox>(*again, ids::IDC_SAVER_DELAY)->value(), 2.3);
}

TEST_F(SaverConfigDialog, ADelayThatIsNoNumberInRangeKeepsTheDialogOpen) {
  auto dialog = Open();
  auto *delay = Control<QDoubleSpinBox>(*dialog, ids::IDC_SAVER_DELAY);
  for (const char *typed : {"", "-"}) {
    // The text goes into the spin box's inner line edit because setValue takes only numbers and
    // could produce neither an empty field nor a lone minus sign.
    delay->findChild<QLineEdit *>()->setText(QString::fromLatin1(typed));
    // Cleared for each text, so that the count of one below belongs to this click alone and not to
    // the round before.
    messages.shown.clear();
    Ok(*dialog);
    ASSERT_EQ(messages.shown.size(), 1) << typed;
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Please enter a number between 0 and 600."));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // Asks whether the key exists, as reading it could not tell a missing key from an empty value.
    // The refusal must come before the delay is written.
    EXPECT_FALSE(ProfileStore::instance().contains(QStringLiteral("ScreenSaver"), QStringLiteral("Delay")));
  }
}

TEST_F(SaverConfigDialog, CancelStoresNothing) {
  auto dialog = Open();
  Control<QLineEdit>(*dialog, ids::IDC_SAVER_ALBUM)->setText(QStringLiteral("/albums/other.alb"));
  Control<QPushButton>(*dialog, ids::IDCANCEL)->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // Holds only because this test stores nothing itself; a single key in the section, even one with
  // its old value, would show that Cancel had written.
  EXPECT_TRUE(ProfileStore::instance().keys(QStringLiteral("ScreenSaver")).isEmpty());
}

TEST_F(SaverConfigDialog, MultiModeTakesTheCommentsAndGivesTheArrangement) {
  auto dialog = Open();
  auto *multi = Control<QCheckBox>(*dialog, ids::IDC_SAVER_MULTI);
  auto *comments = Control<QCheckBox>(*dialog, ids::IDC_SAVER_COMMENTS);
  // These are radio buttons and spin boxes, so they are fetched as plain QWidget; only their
  // enabled state is looked at.
  const QList<QWidget *> arrangement{Control(*dialog, ids::IDC_SAVER_SEQUENTIAL), Control(*dialog, ids::IDC_SAVER_RANDOM_ARRANGEMENT),
                                     Control(*dialog, ids::IDC_SAVER_FLOATING), Control(*dialog, ids::IDC_SAVER_COLUMNS),
                                     Control(*dialog, ids::IDC_SAVER_ROWS)};
  // "As the program says": the comments are the user's, the arrangement is not.
  EXPECT_TRUE(comments->isEnabled());
  for (QWidget *w : arrangement) EXPECT_FALSE(w->isEnabled());
  multi->click();  // undecided -> on
  ASSERT_EQ(multi->checkState(), Qt::Checked);
  EXPECT_FALSE(comments->isEnabled());
  EXPECT_EQ(comments->checkState(), Qt::Unchecked);
  for (QWidget *w : arrangement) EXPECT_TRUE(w->isEnabled());
  // Has to come while multi mode is on: click() does nothing on a disabled button, and the
  // arrangement is disabled again after the next click.
  Control<QRadioButton>(*dialog, ids::IDC_SAVER_SEQUENTIAL)->click();
  multi->click();  // on -> off
  EXPECT_TRUE(comments->isEnabled());
  for (QWidget *w : arrangement) EXPECT_FALSE(w->isEnabled());
  // Off goes straight to on, not back to undecided, so Multi is stored as 1. The comments box was
  // unchecked by the first switch to multi mode and nobody checked it since, hence the 0 for
  // DisplayComment; the sequential choice made earlier survives the off and on as MultiSubMode 0.
  multi->click();
  Ok(*dialog);
  EXPECT_EQ(Stored("Multi"), QStringLiteral("1"));
  EXPECT_EQ(Stored("MultiSubMode"), QStringLiteral("0"));
  EXPECT_EQ(Stored("DisplayComment"), QStringLiteral("0"));
}

TEST_F(SaverConfigDialog, RandomAndShuffledOrderExcludeEachOther) {
  // Starts from a definite 0, since the default of 2 would show the box undecided and the first
  // click would then start from another state.
  Store("Random", QStringLiteral("0"));
  auto dialog = Open();
  auto *random = Control<QCheckBox>(*dialog, ids::IDC_SAVER_RANDOM);
  auto *shuffle = Control<QCheckBox>(*dialog, ids::IDC_SAVER_SHUFFLE);
  random->click();
  EXPECT_EQ(random->checkState(), Qt::Checked);
  EXPECT_EQ(shuffle->checkState(), Qt::Unchecked);
  shuffle->click();
  EXPECT_EQ(shuffle->checkState(), Qt::Checked);
  EXPECT_EQ(random->checkState(), Qt::Unchecked);
  // Unchecking one box does not bring the other back: random stays off from the click before, so
  // both are stored as 0.
  shuffle->click();
  Ok(*dialog);
  EXPECT_EQ(Stored("Random"), QStringLiteral("0"));
  EXPECT_EQ(Stored("Shuffle"), QStringLiteral("0"));
}

TEST_F(SaverConfigDialog, BrowseTakesTheAlbumChosen) {
  const QString album = profile.dir().file(QStringLiteral("Holiday.alb"));
  ASSERT_TRUE(profile.dir().write(QStringLiteral("Holiday.alb"), "QVRN"));
  QStringList asked;
  // Answers the file dialog in the user's place while the click on Browse is still running. Any
  // other dialog is rejected and leaves no trace in the list, so the comparison below would then
  // fail.
  const ScopedDialogHandler chooser([&](QDialog &d) {
    auto *files = qobject_cast<QFileDialog *>(&d);
    if (!files) return int(QDialog::Rejected);
    asked << files->windowTitle() << files->nameFilters();
    files->selectFile(album);
    return int(QDialog::Accepted);
  });
  auto dialog = Open();
  Control<QPushButton>(*dialog, ids::IDC_SAVER_BROWSE)->click();
  // The exact list also proves that one file dialog was opened: a second would add its title and
  // filters again.
  EXPECT_EQ(asked, QStringList({QStringLiteral("Select the album file"), QStringLiteral("Quirvel file (*.alb)"),
                                QStringLiteral("All files (*)")}));
  EXPECT_EQ(Control<QLineEdit>(*dialog, ids::IDC_SAVER_ALBUM)->text(), album);
}

TEST_F(SaverConfigDialog, TheMainProgramsLanguageFileGivesItsTexts) {
  // Must be in force before the dialog is opened. The text for 1061 ends in a space, which has to
  // survive the reading of the file because the version number is appended straight to it.
  const ScopedLanguage language(
      "[Strings]\n179=Economiseur d'ecran\n17901=&Album :\n17904=Filtrer par &mot-cle :\n1350=Afficher les &commentaires\n"
      "1061=Economiseur, version \n1035=&Parcourir...\n");
  auto dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Economiseur d'ecran"));
  EXPECT_EQ(Control<QCheckBox>(*dialog, ids::IDC_SAVER_COMMENTS)->text(), QStringLiteral("Afficher les &commentaires"));
  EXPECT_EQ(Control<QPushButton>(*dialog, ids::IDC_SAVER_BROWSE)->text(), QStringLiteral("&Parcourir..."));
  EXPECT_EQ(Control<QLabel>(*dialog, ids::IDC_SAVER_VERSION)->text(), QStringLiteral("Economiseur, version ") + GetModuleVersionString());
  // Picks the labels without a control id, which leaves out the version label checked above. The
  // delay and the columns labels have no entry in the language file and so keep their English
  // text, between two translated ones.
  QStringList labels;
  for (QLabel *label : dialog->findChildren<QLabel *>())
    if (GetCtrlId(label) == -1) labels << label->text();
  EXPECT_EQ(labels, QStringList({QStringLiteral("&Album :"), QStringLiteral("&Delay (s):"), QStringLiteral("Col&umns / Rows:"),
                                 QStringLiteral("Filtrer par &mot-cle :")}));
}

TEST_F(SaverConfigDialog, LooksAsItShould) {
  Store("Album", QStringLiteral("/home/user/Pictures/Holiday 2023.alb"));
  Store("Multi", QStringLiteral("1"));
  auto dialog = Open();
  // The dialog was never shown, so it is given the size its layout asks for before it is drawn
  // into the image.
  dialog->adjustSize();
  const QImage shot = dialog->grab().toImage();
  // Only a least width and the saving are checked; the image in the test output is there for a
  // person to look at.
  EXPECT_GE(shot.width(), 400);
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("screensaver-settings.png"))));
}

}  // namespace
