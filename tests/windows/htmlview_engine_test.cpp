// The HTML view on the browser engine itself, in one start of the engine: a page's script runs and
// its style sheet applies; what it loads comes through the view, so that a picture that is
// /dev/zero, a pipe or /proc/self/environ shows as missing and costs no memory, and a file outside
// the page's folders is asked about; a link to /etc/shadow or /proc/self/environ leaves the page
// where it is unless the user allows it; a link of the show's scheme reaches the view as the page
// wrote it when the user clicks it. Leaves a picture of the page in the test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <sys/stat.h>

#include "tests/support/testsupport.h"
#include "tests/windows/htmlpagetest.h"
#include "windows/htmlview/htmlengineloader.h"
#include "windows/htmlview/htmlview.h"

namespace {

using testing_support::MessageRecorder;
using testing_support::TempDir;

// Resident memory of this process in megabytes.
double ResidentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

TEST(HtmlViewEngine, PagesRunTheirScriptAndStyleAndReadOnlyWhatTheyMay) {
  testing_support::AllowBrowserEngine();
  TempDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("album/sub")));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("outside")));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir.file(QStringLiteral("album/pic.png"))));
  ASSERT_TRUE(picture.save(dir.file(QStringLiteral("outside/other.png"))));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("album/pipe.png"))).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("album/pipe.html"))).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("outside")), dir.file(QStringLiteral("album/out"))));
  dir.write(QStringLiteral("album/blank.html"), "<html><body>blank</body></html>");
  dir.write(QStringLiteral("album/sub/style.css"),
            "body { background: rgb(0, 128, 255); margin: 0 } h1 { color: rgb(255, 255, 0) }");
  dir.write(QStringLiteral("album/page.html"), R"(<!DOCTYPE html>
<html><head><title>Holiday</title><link rel="stylesheet" href="sub/style.css"></head><body>
<h1 id="h">Waiting</h1>
<p><img id="pic" src="pic.png"><img id="zero" src="file:///dev/zero"><img id="pipe" src="pipe.png">
<img id="env" src="file:///proc/self/environ"><img id="outside" src="../outside/other.png">
<img id="linked" src="out/other.png"></p>
<iframe src="file:///dev/zero" width="40" height="20"></iframe>
<a id="show" href="quirvel://GoToPic=My%20Photo.JPG/" style="display:block;width:300px;height:40px">The next picture</a>
<a id="shadow" href="file:///etc/shadow">shadow</a> <a id="environ" href="/proc/self/environ">environ</a>
<script>document.getElementById('h').textContent = 'Script ran';</script>
</body></html>)");
  const QString album = dir.file(QStringLiteral("album"));

  MessageRecorder messages;  // every question answered no
  CHtmlView view;
  view.resize(480, 320);
  view.show();
  view.SetTrustedFolders({album});
  QSignalSpy loaded(&view, &CHtmlView::loadFinished);
  EXPECT_FALSE(HtmlEngineStarted());
  ASSERT_TRUE(view.Navigate(dir.file(QStringLiteral("album/blank.html"))));
  ASSERT_TRUE(loaded.wait(30000)) << "the engine did not load a page";
  ASSERT_TRUE(loaded.takeFirst().at(0).toBool());
  EXPECT_TRUE(HtmlEngineStarted());

  // The page: its memory taken with the engine already running.
  const double before = ResidentMb();
  ASSERT_TRUE(view.Navigate(dir.file(QStringLiteral("album/page.html"))));
  ASSERT_TRUE(loaded.wait(15000));
  EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
  EXPECT_EQ(view.Title(), QStringLiteral("Holiday"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() >= 2; }, 10000));
  QTest::qWait(1500);  // what /dev/zero once grew by in this time: some 200 MB
  const QJsonObject state = html_test::Evaluate(&view, QStringLiteral(
      "{text: document.getElementById('h').textContent,"
      " background: getComputedStyle(document.body).backgroundColor,"
      " pic: document.getElementById('pic').naturalWidth, zero: document.getElementById('zero').naturalWidth,"
      " pipe: document.getElementById('pipe').naturalWidth, env: document.getElementById('env').naturalWidth,"
      " outside: document.getElementById('outside').naturalWidth,"
      " linked: document.getElementById('linked').naturalWidth}"));
  EXPECT_EQ(state.value(QStringLiteral("text")).toString(), QStringLiteral("Script ran"));
  EXPECT_EQ(state.value(QStringLiteral("background")).toString(), QStringLiteral("rgb(0, 128, 255)"));
  EXPECT_EQ(state.value(QStringLiteral("pic")).toInt(), 40);
  for (const char *missing : {"zero", "pipe", "env", "outside", "linked"})
    EXPECT_EQ(state.value(QString::fromLatin1(missing)).toInt(-1), 0) << missing;
  EXPECT_LT(ResidentMb() - before, 100.0);
  // Asked about the two files outside (the folder's link to outside/ leads to the same file), by
  // their real names; about /dev/zero and the pipe nobody is asked.
  ASSERT_EQ(messages.shown.size(), 2);
  QStringList asked;
  for (const MessageRequest &m : messages.shown) asked << m.text;
  EXPECT_TRUE(asked.join(QLatin1Char('|')).contains(QStringLiteral("/environ")));
  EXPECT_TRUE(asked.join(QLatin1Char('|')).contains(QFileInfo(dir.file(QStringLiteral("outside/other.png"))).canonicalFilePath()));

  const QImage shot = view.grab().toImage();
  QDir(testing_support::testOutputDir()).mkpath(QStringLiteral("."));
  shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("html-view-page.png")));
  EXPECT_EQ(shot.pixelColor(shot.width() - 8, shot.height() - 8), QColor(0, 128, 255));

  // Links out of the folders: asked about, refused, and the page stays as it is.
  messages.shown.clear();
  html_test::Evaluate(&view, QStringLiteral("(document.getElementById('shadow').click(), 1)"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == 1; }, 10000));
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("/etc/shadow")));
  // The environment was refused as a picture already: the answer holds for the link.
  html_test::Evaluate(&view, QStringLiteral("(document.getElementById('environ').click(), 1)"));
  QTest::qWait(300);
  EXPECT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(htmlengine::LocalPath(view.Url()), dir.file(QStringLiteral("album/page.html")));
  EXPECT_EQ(html_test::Evaluate(&view, QStringLiteral("{text: document.getElementById('h').textContent}"))
                .value(QStringLiteral("text")).toString(),
            QStringLiteral("Script ran"));

  // The show's link, clicked as a user clicks it, with its address as the page wrote it.
  QSignalSpy programLinks(&view, &CHtmlView::programLink);
  ASSERT_TRUE(html_test::ClickElement(&view, QStringLiteral("show")));
  ASSERT_TRUE(programLinks.count() > 0 || programLinks.wait(10000));
  EXPECT_EQ(programLinks.at(0).at(0).toString(), QStringLiteral("quirvel://GoToPic=My%20Photo.JPG/"));

  // A page in the folder that is a pipe: refused at once, and the view goes on.
  loaded.clear();
  html_test::Evaluate(&view, QStringLiteral("(location.href = 'pipe.html', 1)"));
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
  EXPECT_FALSE(loaded.takeFirst().at(0).toBool());
}

}  // namespace
