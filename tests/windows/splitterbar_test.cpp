// The splitter bar: creation, dragging and the notification of the move.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "platform/appevents.h"
#include "resources/ids.h"
#include "windows/controls/splitterbar.h"
#include "windows/ctrlid.h"

namespace {

// The owner: records the WM_NOTIFY messages it gets.
class Owner : public QWidget {
 public:
  // Grows in step with wParams: the same index in both lists belongs to the same message.
  QList<SplitterNotify> notes;
  QList<std::uintptr_t> wParams;

 protected:
  // Returning true ends the handling of WM_NOTIFY here; other events, application messages
  // included, still reach QWidget.
  bool event(QEvent *e) override {
    if (e->type() == AppMessageEvent::eventType()) {
      auto *m = static_cast<AppMessageEvent *>(e);
      if (m->message() == msg::WM_NOTIFY) {
        notes << m->payload().value<SplitterNotify>();
        wParams << m->wParam();
        return true;
      }
    }
    return QWidget::event(e);
  }
};

// owner must stay declared before bar: members are built in that order, and bar's initializer
// passes on &owner.
struct Dialog {
  Owner owner;
  CSplitterBar *bar = new CSplitterBar(&owner);
  explicit Dialog(const QRect &placeholder) {
    // The width sets the right-hand limit of a drag: from a centre at 202 the bar can go 198
    // further, to 400.
    owner.resize(400, 300);
    bar->Create(placeholder, &owner, 1234);
    owner.show();
  }
  // Presses the left button on the bar's centre, moves by (dx, dy) in steps, releases.
  void Drag(int dx, int dy) {
    // In the bar's own coordinates: a bar 5 wide at x = 200 is gripped at 5 / 2 = 2, which is 202
    // in the owner.
    const QPoint start(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    // Each step is measured from the same start, so the distances don't add up as long as the bar
    // stays put until the release. For dx = -40 the steps are -10, -20, -30 and -40.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(bar, start + QPoint(dx * i / 4, dy * i / 4));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(dx, dy));
  }
};

TEST(SplitterBar, ShapeFollowsThePlaceholder) {
  // The longer side decides the orientation, and a square counts as horizontal. The thickness
  // becomes 5 whatever the placeholder had, while its top left corner and length stay.
  struct Case {
    QRect placeholder;
    int orientation;
    QRect geometry;
  } cases[] = {{QRect(100, 10, 3, 200), CSplitterBar::kVertical, QRect(100, 10, 5, 200)},
               {QRect(10, 150, 300, 2), CSplitterBar::kHorizontal, QRect(10, 150, 300, 5)},
               {QRect(10, 10, 40, 40), CSplitterBar::kHorizontal, QRect(10, 10, 40, 5)}};
  for (const Case &c : cases) {
    Dialog d(c.placeholder);
    EXPECT_EQ(d.bar->Orientation(), c.orientation);
    EXPECT_EQ(d.bar->geometry(), c.geometry);
    EXPECT_EQ(d.bar->cursor().shape(), c.orientation == CSplitterBar::kVertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    EXPECT_EQ(GetCtrlId(d.bar), 1234);
  }
}

TEST(SplitterBar, PaintsAFramedPanel) {
  Dialog d(QRect(100, 10, 3, 60));
  // Row 30 is halfway down, clear of the top and bottom edges, so columns 0 to 4 cross just the
  // side edges, the outline and the inside.
  const QImage img = d.bar->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(2, 30)), QColor(200, 220, 220));  // inside
  EXPECT_EQ(QColor(img.pixel(1, 30)), QColor(200, 200, 200));  // the panel's outline
  EXPECT_EQ(QColor(img.pixel(3, 30)), QColor(200, 200, 200));
  EXPECT_EQ(img.pixel(0, 30), d.bar->palette().color(QPalette::Light).rgb());
  EXPECT_EQ(img.pixel(4, 30), d.bar->palette().color(QPalette::Dark).rgb());
}

TEST(SplitterBar, DragTellsNewPositionAndDistance) {
  struct Case {
    const char *name;
    QRect placeholder;
    QPoint drag;
    int position;  // owner coordinates
    // The distance really moved along the bar's axis, after limiting: a drag of -300 from 202
    // stops at 0 and gives -202. The sideways 7 and 3 have no effect.
    int delta;
  } cases[] = {
      {"vertical, 40 to the left", QRect(200, 10, 5, 200), {-40, 7}, 202 - 40, -40},
      {"vertical, past the left edge", QRect(200, 10, 5, 200), {-300, 0}, 0, -202},
      {"vertical, past the right edge", QRect(200, 10, 5, 200), {500, 0}, 400, 198},
      {"horizontal, 30 down", QRect(10, 100, 300, 5), {3, 30}, 102 + 30, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d(c.placeholder);
    QList<QList<int>> signalled;
    QObject::connect(d.bar, &CSplitterBar::splitterMoved, [&](int id, unsigned code, int pos, int delta) {
      signalled << QList<int>{id, int(code), pos, delta};
    });
    d.Drag(c.drag.x(), c.drag.y());
    // Has to be an ASSERT, since notes[0] is read next.
    ASSERT_EQ(d.owner.notes.size(), 1);
    const SplitterNotify &n = d.owner.notes[0];
    EXPECT_EQ(d.owner.wParams[0], 1234u);
    EXPECT_EQ(n.from, d.bar);
    EXPECT_EQ(n.idFrom, 1234);
    EXPECT_EQ(n.code, ids::SPN_SPLITTERMOVED);
    EXPECT_EQ(n.newPosition, c.position);
    EXPECT_EQ(n.delta, c.delta);
    // The signal carries the same values as the message; the literal also pins the number behind
    // the notification code.
    EXPECT_EQ(signalled, (QList<QList<int>>{{1234, 0x401, c.position, c.delta}}));
    // The bar moved so that its centre lies on the new position.
    const QRect g = d.bar->geometry();
    // At position 0 the left edge is therefore at -2: the centre is kept within the owner, not the
    // whole bar.
    if (d.bar->Orientation() == CSplitterBar::kVertical) EXPECT_EQ(g.left() + g.width() / 2, c.position);
    else EXPECT_EQ(g.top() + g.height() / 2, c.position);
    EXPECT_FALSE(d.bar->IsTracking());
    EXPECT_FALSE(d.bar->IsTrackerShown());
  }
}

TEST(SplitterBar, TrackerFollowsWhileDragging) {
  Dialog d(QRect(200, 10, 5, 200));
  const QPoint start(2, 100);
  QTest::mousePress(d.bar, Qt::LeftButton, {}, start);
  EXPECT_TRUE(d.bar->IsTracking());
  EXPECT_TRUE(d.bar->IsTrackerShown());
  QTest::mouseMove(d.bar, start + QPoint(-50, 0));
  EXPECT_TRUE(d.bar->IsTrackerShown());
  // TrackedPoint is in screen coordinates; mapped back, the centre 202 less 50 gives 152.
  EXPECT_EQ(d.owner.mapFromGlobal(d.bar->TrackedPoint()).x(), 152);
  EXPECT_TRUE(d.owner.notes.isEmpty());
  QTest::mouseRelease(d.bar, Qt::LeftButton, {}, start + QPoint(-50, 0));
  EXPECT_EQ(d.owner.notes.size(), 1);
}

TEST(SplitterBar, CallersRangeLimitsTheDrag) {
  Dialog d(QRect(200, 10, 5, 200));
  d.bar->SetDragRange(30, 50);
  d.Drag(-100, 0);
  // Starts from the moved bar, centre 172, yet the limit is still counted from the first centre:
  // 202 + 50 = 252, not 172 + 50.
  d.Drag(200, 0);
  ASSERT_EQ(d.owner.notes.size(), 2);
  EXPECT_EQ(d.owner.notes[0].newPosition, 202 - 30);
  EXPECT_EQ(d.owner.notes[0].delta, -30);
  EXPECT_EQ(d.owner.notes[1].newPosition, 202 + 50);
}

TEST(SplitterBar, SeparateOwnerGetsItsOwnCoordinates) {
  Owner outer;
  outer.resize(600, 400);
  Owner *inner = new Owner;
  inner->setParent(&outer);
  inner->setGeometry(100, 50, 400, 300);
  CSplitterBar *bar = new CSplitterBar(inner);
  bar->Create(QRect(200, 10, 5, 200), inner, 7);
  bar->SetOwner(&outer);
  outer.show();
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 50));
  QTest::mouseMove(bar, QPoint(12, 50));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(12, 50));
  ASSERT_EQ(outer.notes.size(), 1);
  EXPECT_TRUE(inner->notes.isEmpty());
  // The centre 202 plus the drag of 10 is 212 within inner, which itself starts at x = 100 in
  // outer. The delta is a distance, so that offset doesn't enter it.
  EXPECT_EQ(outer.notes[0].newPosition, 100 + 212);
  EXPECT_EQ(outer.notes[0].delta, 10);
}

}  // namespace
