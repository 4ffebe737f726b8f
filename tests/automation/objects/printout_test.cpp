// The album's PrintOut from a script: the page range printed straight to the session's printer
// without the print dialog, read back with pdftotext; a range beyond the album prints nothing.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QDialog>

#include "core/app.h"
#include "tests/automation/objects/objectstest.h"
#include "tests/support/testsupport.h"
#include "tests/windows/printing/pdftext.h"

namespace objects_test {
namespace {

TEST_F(ObjectsFixture, PrintOutPrintsTheAskedPagesWithoutTheDialog) {
  QUIRVEL_REQUIRE_TOOL(pdf_text::HavePdfToText(), "pdftotext (poppler-utils)");
  const QString pdf = pictures.file(QStringLiteral("printout.pdf"));
  pdf_text::PrintInto(pdf, 150);
  theApp.settings().nSlideSizePrt = 150;  // one picture a page: a, b, c on pages 1 to 3
  theApp.settings().strPrintThDS = QStringLiteral("Picture %FN");
  theApp.settings().strPrintPageNumDS = QStringLiteral("Sheet %PC of %PN");
  int dialogs = 0;
  view_test::DialogAnswer answer([&](QDialog &) {
    ++dialogs;
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(Run(QStringLiteral("Main = Alb.PrintOut(2, 3)")), QStringLiteral("Boolean:True"));
  const QStringList pages = pdf_text::Pages(pdf);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Sheet 2 of 3")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Picture b")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Sheet 3 of 3")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Picture c")));
  EXPECT_FALSE(pages[1].contains(QStringLiteral("Picture a")));
  QFile::remove(pdf);
  EXPECT_EQ(Run(QStringLiteral("Main = Alb.PrintOut(4, 9)")), QStringLiteral("Boolean:False"));
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace objects_test
