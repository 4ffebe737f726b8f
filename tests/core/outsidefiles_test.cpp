// Files named from outside (an album on the command line, a picture or a play-command file in an
// album, a linked album, an XML file, a colour profile) that are no regular files: a pipe, a
// device, a folder. Each open refuses them at once instead of waiting for a writer or reading for
// ever.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <functional>
#include <sys/stat.h>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "core/picturexml.h"
#include "core/xmldocument.h"
#include "imaging/colormanagement.h"
#include "tests/support/testsupport.h"

TEST(OutsideFiles, WhatIsNoRegularFileIsRefusedAtOnce) {
  testing_support::TempDir dir;
  testing_support::MessageRecorder messages;
  // Named like the files they stand for, so that every kind check lets them through to the open.
  const QString pipes[] = {dir.file(QStringLiteral("pipe.alb")), dir.file(QStringLiteral("pipe.jpg")),
                           dir.file(QStringLiteral("pipe.wav")), dir.file(QStringLiteral("pipe.xml"))};
  for (const QString &p : pipes) ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
  const QString &albumPipe = pipes[0], &picturePipe = pipes[1], &soundPipe = pipes[2], &xmlPipe = pipes[3];
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.alb")));

  struct Case {
    const char *name;
    QString pipe;
    std::function<bool(const QString &)> open;  // whether it took the file as readable
  };
  const QList<Case> cases = {
      {"album", albumPipe, [](const QString &path) {
         CQuirvelDoc album;
         const ArchiveError error = album.ReadAlbumFile(path);
         EXPECT_EQ(error.kind, ArchiveError::IO) << error.text.toStdString();
         return !error.isError();
       }},
      {"album link", albumPipe, [](const QString &path) {
         CQuirvelDoc album;
         AlbumLinkPicture link(&album, path, PictureKind::Album);
         return link.nLinkVersion != 0;
       }},
      {"picture of an album", picturePipe, [](const QString &path) {
         CQuirvelDoc album;
         MyPicture picture(&album, path, PictureKind::Jpeg);
         return picture.w != 0;
       }},
      {"JPEG frame size", picturePipe, [](const QString &path) {
         int w = 0, h = 0;
         return ReadJpegFrameSize(path, &w, &h);
       }},
      {"kind by content", picturePipe, [](const QString &path) { return GetPictureTypeFromContent(path) != 0; }},
      {"picture file in picture XML", picturePipe, [](const QString &path) {
         MyPicture picture(nullptr, QString(), PictureKind::Jpeg, MyPicture::NoThumbnail{});
         picture.setFilePath(path);
         return PictureXml::Encode(picture, 0).contains("<PictureFile");
       }},
      {"play-command file in picture XML", soundPipe, [](const QString &path) {
         MyPicture picture(nullptr, QString(), PictureKind::Jpeg, MyPicture::NoThumbnail{});
         picture.sPlayCmd = QStringLiteral("wav|") + path;
         return PictureXml::Encode(picture, 0).contains("<FileData");
       }},
      {"XML document", xmlPipe, [](const QString &path) {
         CXmlDocument doc;
         return doc.LoadUtf8File(path);
       }},
      {"colour profile", picturePipe, [](const QString &path) { return ColorProfile::fromFile(path).isValid(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString &path : {c.pipe, QStringLiteral("/dev/zero"), dir.file(QStringLiteral("folder.alb"))}) {
      bool took = true;
      EXPECT_TRUE(testing_support::ReturnsAtOnce([&] { took = c.open(path); }, c.pipe)) << path.toStdString();
      EXPECT_FALSE(took) << path.toStdString();
    }
  }
}

TEST(OutsideFiles, AnAlbumThatIsAPipeIsReportedWhenOpened) {
  testing_support::TempDir dir;
  const QString pipe = dir.file(QStringLiteral("pipe.alb"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  testing_support::MessageRecorder messages;
  CQuirvelDoc album;
  bool opened = true;
  ASSERT_TRUE(testing_support::ReturnsAtOnce([&] { opened = album.OnOpenDocument(pipe); }, pipe));
  EXPECT_FALSE(opened);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Cannot open the album"))) << messages.shown[0].text.toStdString();
  EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("not a regular file"))) << messages.shown[0].text.toStdString();
}
