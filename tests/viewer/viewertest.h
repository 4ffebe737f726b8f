// The fixture of the album viewer's tests: the viewer started in the test program (its hooks, its
// start-up with no album, a private profile, data and temporary folder), and self-running album
// packages built here with the builder from an album and pictures written by the test, the
// sources then deleted so that the viewer can only find them in the package.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <memory>

#include "core/services.h"
#include "platform/scopedhook.h"
#include "tests/support/testsupport.h"

class CQuirvelDoc;
class CQuirvelView;

namespace viewer { class CMainFrame; }

namespace viewer_test {

// What a package holds: the album "Holiday.alb" of three pictures (a.jpg red, b.png green, c.tif
// blue; a.jpg plays song.wav, packed to be extracted when the package opens), and extra files.
struct PackageSpec {
  bool autoStart = false;     // the album starts its slideshow by itself
  QStringList extraFiles;     // paths packed after the album's files (plug-ins, scripts)
  QByteArray viewer = QByteArray(1000, 'V');  // what stands for the viewer program
};

// The pictures' colours, far apart.
QColor PictureColour(int index);

// Writes the album and its files into a folder of the source folder, builds the package into the
// target path and deletes the sources; false when something failed.
bool BuildPackage(const testing_support::TempDir &sources, const QString &target, const PackageSpec &spec = {});

class ViewerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the viewer as its start-up does, with these arguments after its name.
  void Start(const QStringList &arguments = {QStringLiteral("null")});
  // Starts the viewer and opens the package of a PackageSpec() in it; the package's path, or empty
  // when that failed.
  QString StartWithPackage();

  viewer::CMainFrame *Frame() const;
  CQuirvelView *View() const;
  CQuirvelDoc *Album() const;
  // Lets posted events run and deleted windows go.
  static void Flush();

  testing_support::ScopedProfile profile;
  testing_support::TempDir sources;   // albums and pictures before they are packed
  testing_support::TempDir packages;  // where packages are built
  testing_support::TempDir temporary; // TMPDIR: what the viewer extracts goes below it
  ScopedValue<ProgramServices> services{Services()};

 private:
  QByteArray m_oldTmp;
};

}  // namespace viewer_test
