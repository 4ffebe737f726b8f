// Batch rename on real files: simple and advanced names in the view's order, names that are taken,
// files that vanished, folders that cannot be written and names that would leave the folder (each
// leaves its picture as it was while the others are renamed), what the dialog remembers, and its
// screenshot.
#include <unistd.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fileops.h"
#include "core/picture.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "resources/ids/rename_ids.h"
#include "tests/windows/viewtest.h"
#include "windows/batchrenamedlg.h"
#include "windows/commands/commandrouter.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"

namespace {

using testing_support::MessageRecorder;
using view_test::DialogAnswer;
using view_test::ViewFixture;

struct DialogInput {
  QString pattern;
  int start = 1;
  int digits = 1;
  bool advanced = false;
};

class BatchRename : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    CBatchRenamingDlg::ForgetRemembered();
  }
  void TearDown() override {
    CBatchRenamingDlg::ForgetRemembered();
    ViewFixture::TearDown();
  }

  // Runs the command with the dialog filled in as a user would and OK pressed; the number of
  // dialogs that opened.
  static int RunDialog(const DialogInput &input) {
    DialogAnswer answer([&](QDialog &dialog) {
      auto *rename = dynamic_cast<CBatchRenamingDlg *>(&dialog);
      if (!rename) return int(QDialog::Rejected);
      qobject_cast<QCheckBox *>(FindControl(rename, ids::IDC_BR_ADVANCED))->setChecked(input.advanced);
      qobject_cast<QLineEdit *>(FindControl(rename, ids::IDC_BR_BASE_NAME))->setText(input.pattern);
      qobject_cast<QSpinBox *>(FindControl(rename, ids::IDC_BR_START))->setValue(input.start);
      qobject_cast<QSpinBox *>(FindControl(rename, ids::IDC_BR_DIGITS))->setValue(input.digits);
      rename->OnOK();
      return rename->result();
    });
    CommandRouter::Instance().Execute(ids::ID_BATCH_RENAME);
    return answer.count;
  }
  static void SelectAll() { CommandRouter::Instance().Execute(ids::ID_SELECT_ALL); }
  QStringList FilesIn(const QString &folder = QString()) const {
    return QDir(folder.isEmpty() ? pictures.path() : folder).entryList(QDir::Files, QDir::Name);
  }
};

TEST(BatchRenameNames, SimpleNamesTakeCounterDigitsAndLowerCaseExtension) {
  struct Case {
    const char *base;
    int counter, digits;
    const char *file, *expected;
  } cases[] = {
      {"Trip", 9, 2, "A.JPG", "Trip09.jpg"},
      {"Trip", 11, 2, "C.Jpeg", "Trip11.jpeg"},
      {"x", 98, 1, "a.png", "x98.png"},
      {"x", 100, 1, "a.png", "x100.png"},  // at least the digits asked for, never fewer than needed
      {"x", 7, 0, "a.png", "x7.png"},      // no fewer than one digit
      {"Holiday", 3, 3, "noext", "Holiday003"},
      {"Holiday", 4, 3, "two.dots.TIF", "Holiday004.tif"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SimpleRenameName(QString::fromUtf8(c.base), c.counter, c.digits, QString::fromUtf8(c.file)),
              QString::fromUtf8(c.expected))
        << c.file;
}

TEST_F(BatchRename, SimpleModeRenamesTheSelectedFilesInViewOrder) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  AddFilesByDialog(view, {WriteJpeg("A.JPG"), WritePng("b.png"), WriteJpeg("C.Jpeg"), WriteJpeg("D.jpg")});
  CQuirvelDoc *album = Album(view);
  ASSERT_EQ(AlbumNames(album), (QStringList{"A.JPG", "b.png", "C.Jpeg", "D.jpg"}));
  album->SetModifiedFlag(false);
  // D is not selected and keeps its name.
  Click(view, 0);
  Click(view, 1, Qt::ControlModifier);
  Click(view, 2, Qt::ControlModifier);
  MessageRecorder messages;
  // What the status bar's message pane is told, in order.
  struct StatusTexts : StatusProgressSink {
    void beginProgress(int) override {}
    void stepProgress(int) override {}
    void endProgress() override {}
    void setMessageText(const QString &text) override { texts << text; }
    QStringList texts;
    ScopedHook<StatusProgressSink *> installed{InstallStatusProgressSink, this};
  } status;
  ASSERT_EQ(RunDialog({QStringLiteral("Trip"), 9, 2, false}), 1);
  // The progress text shows while files are renamed and is gone once they are.
  ASSERT_FALSE(status.texts.isEmpty());
  EXPECT_TRUE(status.texts.contains(theApp.LoadString(ids::IDS_BR_PROGRESS)));
  EXPECT_EQ(status.texts.last(), QString());
  EXPECT_EQ(FilesIn(), (QStringList{"D.jpg", "Trip09.jpg", "Trip10.png", "Trip11.jpeg"}));
  EXPECT_EQ(AlbumNames(album), (QStringList{"Trip09.jpg", "Trip10.png", "Trip11.jpeg", "D.jpg"}));
  EXPECT_EQ(album->GetPictureByIndex(0)->getResolvedPath(), pictures.file("Trip09.jpg"));
  EXPECT_TRUE(album->IsModified());
  EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(BatchRename, AdvancedModeExpandsTheDisplayStringPerPicture) {
  CQuirvelView *view = AlbumWith({"b.jpg", "a.jpg", "c.jpg"});
  ASSERT_NE(view, nullptr);
  SelectAll();
  ASSERT_EQ(RunDialog({QStringLiteral("%KP.%Fe"), 1, 3, true}), 1);
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"001.jpg", "002.jpg", "003.jpg"}));
  EXPECT_EQ(FilesIn(), (QStringList{"001.jpg", "002.jpg", "003.jpg"}));
  // The old name can be part of the new one.
  SelectAll();
  ASSERT_EQ(RunDialog({QStringLiteral("%BF-%KP.%Fe"), 5, 1, true}), 1);
  EXPECT_EQ(AlbumNames(Album(view)), (QStringList{"001-5.jpg", "002-6.jpg", "003-7.jpg"}));
}

// Each failure leaves its picture and its file as they were; the others are renamed, and the
// user is told which could not be.
TEST_F(BatchRename, WhatCannotBeRenamedStaysAndTheRestIsRenamed) {
  CQuirvelView *view = NewAlbumView();
  ASSERT_NE(view, nullptr);
  const QString locked = pictures.file(QStringLiteral("locked"));
  AddFilesByDialog(view, {WriteJpeg("p1.jpg"), WriteJpeg("p2.jpg"), WriteJpeg("p3.jpg")});
  AddFilesByDialog(view, {WriteJpeg("locked/p4.jpg")});
  CQuirvelDoc *album = Album(view);
  ASSERT_EQ(AlbumNames(album).size(), 4);
  // A file of the name the second picture is to get, which is not in the album.
  ASSERT_TRUE(pictures.write(QStringLiteral("N2.jpg"), "someone else's"));
  // The third picture's file vanished.
  ASSERT_TRUE(QFile::remove(pictures.file(QStringLiteral("p3.jpg"))));
  // The fourth picture's folder cannot be written (root may write anyway: the rename is then
  // refused as the system would refuse it).
  ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
  const QByteArray lockedBytes = QFile::encodeName(locked) + '/';
  ScopedHook<FileFaultInjector> refuse(SetFileFaultInjector, [&](FileOperation operation, const QString &path) {
    const bool inLocked = QFile::encodeName(path).startsWith(lockedBytes);
    return geteuid() == 0 && inLocked && (operation == FileOperation::Rename || operation == FileOperation::Link) ? EACCES
                                                                                                                 : 0;
  });

  SelectAll();
  MessageRecorder messages;
  ASSERT_EQ(RunDialog({QStringLiteral("N"), 1, 1, false}), 1);
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(AlbumNames(album), (QStringList{"N1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}));
  EXPECT_EQ(FilesIn(), (QStringList{"N1.jpg", "N2.jpg", "p2.jpg"}));
  EXPECT_EQ(pictures.read(QStringLiteral("N2.jpg")), QByteArray("someone else's"));
  EXPECT_EQ(FilesIn(locked), QStringList{"p4.jpg"});
  ASSERT_EQ(messages.shown.size(), 1);
  const QString report = messages.shown[0].text;
  EXPECT_TRUE(report.startsWith(QStringLiteral("3 of 4 files"))) << report.toStdString();
  for (const char *name : {"p2.jpg", "p3.jpg", "p4.jpg"})
    EXPECT_TRUE(report.contains(QString::fromUtf8(name))) << name << "\n" << report.toStdString();
  EXPECT_TRUE(album->IsModified());
}

TEST_F(BatchRename, NamesThatWouldLeaveTheFolderAreRefused) {
  CQuirvelView *view = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  QDir(pictures.path()).mkdir(QStringLiteral("sub"));
  for (const char *pattern : {"sub/%KP.%Fe", "../%FN", "..", "%MV/x", "sub\\%FN"}) {
    album->SetModifiedFlag(false);
    SelectAll();
    MessageRecorder messages;
    ASSERT_EQ(RunDialog({QString::fromUtf8(pattern), 1, 1, true}), 1) << pattern;
    EXPECT_EQ(AlbumNames(album), (QStringList{"a.jpg", "b.jpg"})) << pattern;
    EXPECT_EQ(FilesIn(), (QStringList{"a.jpg", "b.jpg"})) << pattern;
    EXPECT_TRUE(QDir(pictures.file(QStringLiteral("sub"))).isEmpty()) << pattern;
    EXPECT_FALSE(album->IsModified()) << pattern;
    EXPECT_EQ(messages.shown.size(), 1) << pattern;
  }
}

TEST_F(BatchRename, TheDialogRemembersPatternModeAndDigitsButNotTheStart) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  SelectAll();
  struct Seen {
    QString pattern;
    int start = 0, digits = 0;
    bool advanced = false, editEnabled = false;
  };
  auto open = [&](const std::function<void(CBatchRenamingDlg &)> &act) {
    Seen seen;
    DialogAnswer answer([&](QDialog &dialog) {
      auto &rename = dynamic_cast<CBatchRenamingDlg &>(dialog);
      seen.pattern = qobject_cast<QLineEdit *>(FindControl(&rename, ids::IDC_BR_BASE_NAME))->text();
      seen.start = qobject_cast<QSpinBox *>(FindControl(&rename, ids::IDC_BR_START))->value();
      seen.digits = qobject_cast<QSpinBox *>(FindControl(&rename, ids::IDC_BR_DIGITS))->value();
      seen.advanced = qobject_cast<QCheckBox *>(FindControl(&rename, ids::IDC_BR_ADVANCED))->isChecked();
      seen.editEnabled = FindControl(&rename, ids::IDC_BR_EDIT)->isEnabled();
      act(rename);
      return rename.result();
    });
    CommandRouter::Instance().Execute(ids::ID_BATCH_RENAME);
    EXPECT_EQ(answer.count, 1);
    return seen;
  };
  // First opening: empty, simple, one digit (the Debug setting's bit 1 not set).
  Seen first = open([](CBatchRenamingDlg &d) {
    // An empty base name renames nothing and leaves the dialog open.
    d.OnOK();
    EXPECT_EQ(d.result(), 0);
    qobject_cast<QLineEdit *>(FindControl(&d, ids::IDC_BR_BASE_NAME))->setText(QStringLiteral("%KP-%FN"));
    qobject_cast<QSpinBox *>(FindControl(&d, ids::IDC_BR_START))->setValue(40);
    qobject_cast<QSpinBox *>(FindControl(&d, ids::IDC_BR_DIGITS))->setValue(4);
    auto *advanced = qobject_cast<QCheckBox *>(FindControl(&d, ids::IDC_BR_ADVANCED));
    advanced->click();
    EXPECT_TRUE(FindControl(&d, ids::IDC_BR_EDIT)->isEnabled());
    d.OnOK();
  });
  EXPECT_EQ(first.pattern, QString());
  EXPECT_EQ(first.start, 1);
  EXPECT_EQ(first.digits, 1);
  EXPECT_FALSE(first.advanced);
  EXPECT_FALSE(first.editEnabled);
  EXPECT_EQ(AlbumNames(Album(view)), QStringList{"0040-a.jpg"});
  Seen second = open([](CBatchRenamingDlg &d) { d.reject(); });
  EXPECT_EQ(second.pattern, QStringLiteral("%KP-%FN"));
  EXPECT_EQ(second.start, 1);
  EXPECT_EQ(second.digits, 4);
  EXPECT_TRUE(second.advanced);
  EXPECT_TRUE(second.editEnabled);
}

TEST_F(BatchRename, DebugBitTwoOpensTheFirstDialogInAdvancedMode) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  ScopedValue debug(theApp.settings().nDebug, 2);
  CBatchRenamingDlg dialog(view);
  dialog.EnsureInitialized();
  EXPECT_TRUE(qobject_cast<QCheckBox *>(FindControl(&dialog, ids::IDC_BR_ADVANCED))->isChecked());
  EXPECT_EQ(qobject_cast<QLineEdit *>(FindControl(&dialog, ids::IDC_BR_BASE_NAME))->text(), QStringLiteral("%KP.%Fe"));
}

TEST_F(BatchRename, Screenshot) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  CBatchRenamingDlg dialog(view);
  dialog.EnsureInitialized();
  qobject_cast<QLineEdit *>(FindControl(&dialog, ids::IDC_BR_BASE_NAME))->setText(QStringLiteral("Holiday"));
  dialog.adjustSize();
  const QImage shot = dialog.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("batch-rename.png"))));
}

}  // namespace
