// The thumbnail view over an album opened from its file: the thumbnails it paints are made from
// the stored streams as it scrolls, within the cache's bound, and a damaged one found while
// painting is left out and told once.
#include <QtCore/QtEndian>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStatusBar>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnailcache.h"
#include "imaging/qimagebridge.h"
#include "resources/ids/album_ids.h"
#include "tests/windows/viewtest.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::ViewFixture;

class ViewThumbnails : public ViewFixture {
 protected:
  void TearDown() override {
    ThumbnailCache::instance().setLimit(m_oldLimit);
    ViewFixture::TearDown();
  }

  static QColor ColourOf(int i) { return QColor(QColor::fromHsv((i * 47) % 360, 200, 60 + (i * 13) % 180).rgb()); }

  // An album file of n pictures whose compressed thumbnails are plain colours, one per picture.
  QString WriteAlbum(const QString &name, int n) {
    CQuirvelDoc album;
    album.llAlbumFlags |= AlbumFlag::CompressedThumbnails;
    QImage thumbnail(40, 30, QImage::Format_RGB32);
    for (int i = 0; i < n; ++i) {
      auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
      p->setFilePath(pictures.file(QStringLiteral("p%1.jpg").arg(i)));
      thumbnail.fill(ColourOf(i));
      p->setThumbnail(QImageToDIB(thumbnail, 24));
      album.AppendPicture(p);
    }
    const QString path = pictures.file(name);
    EXPECT_FALSE(album.WriteAlbumFile(path).isError());
    return path;
  }

  CQuirvelView *Open(const QString &path) {
    theApp.OpenDocumentFile(path);
    QApplication::processEvents();
    return ActiveView();
  }

  // The colour painted at the centre of a cell's thumbnail.
  static QColor PaintedAt(CQuirvelView *view, const QImage &painted, int position) {
    const QRect box = view->GetThumbnailRect(nullptr, position);
    return painted.pixelColor(box.left() + box.width() / 2, box.top() + 2 + 15);
  }

  std::size_t m_oldLimit = ThumbnailCache::instance().limit();
};

TEST_F(ViewThumbnails, ScrollingALargeAlbumEndToEndKeepsTheCacheWithinItsBound) {
  const QString path = WriteAlbum(QStringLiteral("large.alb"), 600);
  ThumbnailCache &cache = ThumbnailCache::instance();
  cache.clear();
  const std::size_t one = 40 + 120 * 30;
  const std::size_t bound = 30 * one;  // one page of 20 cells and part of the next
  cache.setLimit(bound);
  CQuirvelView *view = Open(path);
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 5, 4);
  ASSERT_EQ(view->GetPictureCount(), 600);
  QScrollBar *bar = view->verticalScrollBar();
  QImage painted(view->viewport()->size(), QImage::Format_RGB32);
  std::size_t most = 0;
  for (int value = 0;; value = std::min(bar->maximum(), value + bar->pageStep())) {
    bar->setValue(value);
    view->viewport()->render(&painted);
    cache.waitForWorkers();
    most = std::max(most, cache.bytes());
    ASSERT_LE(cache.bytes(), bound) << "at " << value;
    // Every whole cell on the page shows its own picture's thumbnail.
    const int first = (value + view->Pitch() - 1) / view->Pitch() * view->Columns();
    for (int position = first; position < std::min(600, first + view->Columns() * view->RowsVisible()); ++position) {
      const QRect box = view->GetThumbnailRect(nullptr, position);
      if (box.top() < 0 || box.bottom() >= painted.height()) continue;
      ASSERT_EQ(PaintedAt(view, painted, position), ColourOf(position)) << "position " << position;
    }
    if (value == bar->maximum()) break;
  }
  EXPECT_GE(most, 20 * one) << "a whole page is held while it is painted";
}

TEST_F(ViewThumbnails, ADamagedThumbnailFoundWhilePaintingIsLeftOutAndToldOnce) {
  const QString path = WriteAlbum(QStringLiteral("damaged.alb"), 12);
  // The stream of the fourth thumbnail loses its header: it inflates to nothing.
  QByteArray file = pictures.read(QStringLiteral("damaged.alb"));
  const std::uint32_t size = 40 + 120 * 30;
  const QByteArray sizeWord(reinterpret_cast<const char *>(&size), 4);
  qsizetype at = -1;
  for (int i = 0; i < 4; ++i) at = file.indexOf(sizeWord, at + 1);
  ASSERT_GT(at, 0);
  file[at + 8] = 0;
  file[at + 9] = 0;
  ASSERT_TRUE(pictures.write(QStringLiteral("damaged.alb"), file));

  int told = 0;
  const QString damaged = theApp.LoadString(ids::IDS_THUMBNAIL_DAMAGED).section(QLatin1Char('"'), 0, 0);
  QObject::connect(Frame()->statusBar(), &QStatusBar::messageChanged,
                   [&](const QString &text) { told += text.startsWith(damaged) ? 1 : 0; });
  CQuirvelView *view = Open(path);
  ASSERT_NE(view, nullptr);
  ResizeFor(view, 4, 3);
  QImage painted(view->viewport()->size(), QImage::Format_RGB32);
  for (int round = 0; round < 3; ++round) {
    view->viewport()->render(&painted);
    QApplication::processEvents();
  }
  MyPicture *picture = view->GetPictureAt(3);
  EXPECT_FALSE(picture->hasThumbnail()) << "left out";
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(Frame()->statusBar()->currentMessage().contains(picture->getFilePath()));
  // Its cell shows the red cross of a picture without thumbnail; its neighbours their own.
  const QRect box = view->GetThumbnailRect(nullptr, 3);
  EXPECT_EQ(painted.pixelColor(box.left() + 2, box.top() + 2), QColor(Qt::red));
  EXPECT_EQ(PaintedAt(view, painted, 2), ColourOf(2));
  EXPECT_EQ(PaintedAt(view, painted, 4), ColourOf(4));
}

}  // namespace
