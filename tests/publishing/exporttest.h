// The fixture of the export tests: an album (no window) of pictures written by the test, each of
// its own plain colour with a white corner, with their thumbnails; the export settings pointing at
// an output folder of the test; a reporter that records; and the outside tools that check what the
// exports wrote: tidy for the pages, headless chromium for what a browser shows of them, Python's
// csv module for the lists.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <functional>
#include <memory>

#include "core/albumdoc.h"
#include "publishing/exportjob.h"
#include "publishing/exportsettings.h"
#include "tests/support/testsupport.h"

namespace export_test {

class RecordingReporter : public ExportReporter {
 public:
  void Status(const QString &text) override { statuses << text; }
  void BeginProgress(int total) override {
    totals << total;
    steps = 0;
  }
  bool Step() override {
    ++steps;
    if (onStep) onStep(steps);
    return steps != stopAt;
  }
  void EndProgress() override { ++ends; }
  QString Last() const { return statuses.isEmpty() ? QString() : statuses.last(); }

  QStringList statuses;
  QList<int> totals;
  int steps = 0;
  int stopAt = 0;  // the step that answers "stop" (1 = the first); 0 never
  std::function<void(int step)> onStep;
  int ends = 0;
};

class ExportFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A picture file of the image (JPEG, or PNG when the name says so) added to the album.
  MyPicture *AddImage(const QString &name, const QImage &image);
  // A picture file of the colour (a white 4 x 4 corner at the top left) added to the album.
  MyPicture *AddPicture(const QString &name, QColor colour, int width = 64, int height = 48, bool png = false);
  // n pictures "p00.jpg" ... of distinct colours.
  QList<MyPicture *> AddPictures(int n);
  // For a case of a table: a new album "Rome.alb" of n pictures made by AddPictures, and an empty
  // output folder.
  void StartAgain(int n);
  // The colour of the n-th picture AddPictures makes.
  static QColor ColourOf(int n);

  // Every page left in the output folder at the end of the test goes through tidy.
  bool tidyPages = false;

  ExportSettings settings;
  std::unique_ptr<CQuirvelDoc> album;
  RecordingReporter reporter;
  testing_support::TempDir pictures;
  testing_support::TempDir out;

 private:
  std::unique_ptr<testing_support::ScopedProfile> m_profile;
};

// Whether two colours are alike within a tolerance per channel (JPEG and scaling blur a little).
bool Near(QColor a, QColor b, int tolerance = 24);
// The files below a folder, relative, sorted.
QStringList FilesBelow(const QString &folder);
QString ReadText(const QString &path, const char *codec = "UTF-8");

// --- outside tools ---
bool HaveTidy();
// tidy -errors on a page (its input charset as the page declares it): empty when it reports no
// error, else what it reported.
QString TidyErrors(const QString &page);
// Every page of a folder through TidyErrors; names the failing pages.
QString TidyErrorsBelow(const QString &folder);
bool HaveChromium();
// A screenshot of the address in headless chromium at the size; a null image when it failed.
QImage BrowserScreenshot(const QString &address, QSize size = QSize(800, 600));
// The page's document after its scripts ran, as headless chromium dumps it; empty when it failed.
QString BrowserDom(const QString &address);
bool HavePython();
// The rows of a CSV file as Python's csv module reads them (";" separated, in the encoding).
QList<QStringList> ReadCsvWithPython(const QString &path, const QString &encoding, QString *error = nullptr);
// Whether the picture shows a pixel near the colour (with at least minPixels of them).
bool Shows(const QImage &image, QColor colour, int minPixels = 20, int tolerance = 24);

}  // namespace export_test
