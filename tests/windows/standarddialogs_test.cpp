// The standard dialogs the core asks the window layer for, as the program installs them: File
// Open offers the albums and opens the choice, the printer set-up is set-up only and keeps the old
// printer when cancelled.
#include <gtest/gtest.h>

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>

#include "core/app.h"
#include "core/docview.h"
#include "core/helpers.h"
#include "imaging/icminfo.h"
#include "platform/messageservice.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/core/fakes.h"
#include "tests/support/testsupport.h"
#include "windows/standarddialogs.h"

namespace {

// The application started with fake windows and the real standard dialogs.
class StandardDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallStandardDialogs();
    ASSERT_TRUE(app.InitInstance({QStringLiteral("Quirvel"), QStringLiteral("null")}));
  }
  void TearDown() override {
    if (app.m_bInitDone || g_pMainFrame) app.ExitInstance();
  }

  ScopedHook<ProgramStarter> starter{SetProgramStarter, [](const QString &, const QStringList &) { return true; }};
  // What InstallStandardDialogs puts in place goes again with the test.
  ScopedHook<ColorMatchingDialog> colourDialog{SetColorMatchingDialog, ColorMatchingDialog()};
  ScopedHook<WindowRepainter> repainter{SetWindowRepainter, WindowRepainter()};
  testing_support::ScopedProfile profile;
  fakes::ServicesScope services;
  fakes::FakeProgram program;
  testing_support::TempDir dir;
  CQuirvelApp app;
};

TEST_F(StandardDialogs, FileOpenOffersAlbumsAndOpensTheChoice) {
  const QString album = dir.file("chosen.alb");
  dir.write("chosen.alb", "x");
  QStringList filters;
  bool existingFileOnly = false;
  {
    ScopedDialogHandler answer([&](QDialog &d) {
      auto &chooser = dynamic_cast<QFileDialog &>(d);
      filters = chooser.nameFilters();
      existingFileOnly = chooser.fileMode() == QFileDialog::ExistingFile;
      chooser.selectFile(album);
      return int(QDialog::Accepted);
    });
    app.OnCommand(ids::ID_FILE_OPEN);
  }
  EXPECT_EQ(filters, (QStringList{"Quirvel albums (*.alb)", "All files (*)"}));
  EXPECT_TRUE(existingFileOnly);
  ASSERT_EQ(TheDocManager().GetAllDocuments().size(), 1);
  EXPECT_EQ(TheDocManager().GetAllDocuments().first()->GetPathName(), album);

  // Cancelled: nothing more opens.
  ScopedDialogHandler cancel([](QDialog &) { return int(QDialog::Rejected); });
  app.OnCommand(ids::ID_FILE_OPEN);
  EXPECT_EQ(TheDocManager().GetAllDocuments().size(), 1);
}

TEST_F(StandardDialogs, PrintSetupIsSetUpOnlyAndCancelKeepsThePrinter) {
  int printDialogs = 0;
  bool setUpOnly = false;
  {
    ScopedDialogHandler answer([&](QDialog &d) {
      auto &print = dynamic_cast<QPrintDialog &>(d);
      ++printDialogs;
      setUpOnly = !print.testOption(QAbstractPrintDialog::PrintToFile) &&
                  !print.testOption(QAbstractPrintDialog::PrintSelection) &&
                  !print.testOption(QAbstractPrintDialog::PrintPageRange);
      return int(QDialog::Rejected);
    });
    app.m_icm.m_strPrinterName = QStringLiteral("kept");
    app.OnCommand(ids::ID_FILE_PRINT_SETUP);
  }
  EXPECT_EQ(printDialogs, 1);
  EXPECT_TRUE(setUpOnly);
  EXPECT_EQ(app.m_icm.m_strPrinterName, QStringLiteral("kept"));  // cancelled: nothing changes

  // Confirmed: the chosen printer is the one colour management prepares printed pictures for.
  {
    ScopedDialogHandler answer([&](QDialog &d) {
      dynamic_cast<QPrintDialog &>(d).printer()->setPrinterName(QString());  // the system's default
      return int(QDialog::Accepted);
    });
    app.OnCommand(ids::ID_FILE_PRINT_SETUP);
  }
  EXPECT_EQ(app.m_icm.m_strPrinterName, QString());
}

}  // namespace
