// Previews in a dialog control: the output is as large as the larger picture, limited to the
// control and centred in it; the selected list entry is played, and the random entry plays one of
// the entries after it. Also leaves a picture of each effect half-way, for people to look at.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>

#include "core/app.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "slideshow/transitionpreview.h"
#include "slideshow/transitiontable.h"
#include "tests/slideshow/transitiontestkit.h"
#include "tests/support/testsupport.h"

using namespace transition_test;

namespace {

class TransitionPreview : public testing::Test {
 protected:
  void SetUp() override {
    ClearTransitionList();
    EnumerateTransitions();
    engine.SetClock(&clock);
    control.resize(200, 160);
    control.show();
  }
  void TearDown() override { ClearTransitionList(); }
  testing_support::ScopedProfile profile;
  StepClock clock{100};
  CTransitionEngine engine;
  CTransitionPreview control;
};

}  // namespace

TEST_F(TransitionPreview, PlaysCentredInTheControlAndEndsOnTheNewPicture) {
  const QImage first = OldPicture(40, 30), second = NewPicture(30, 50);
  const std::uint32_t bg = 0xFF336699u;
  engine.m_argbBackground = bg;
  ASSERT_TRUE(engine.SetInputPicture(true, first));
  ASSERT_TRUE(engine.SetInputPicture(false, second));
  ASSERT_TRUE(engine.PlayInControl(IdOf("BoxOut"), &control, 0.5, true));
  EXPECT_EQ(engine.Output().size(), QSize(40, 50));
  EXPECT_EQ(engine.m_rcTarget, QRect(80, 55, 40, 50));
  EXPECT_DOUBLE_EQ(engine.m_dFrameRate, 10.0) << "five counted frames in half a second";
  const QImage &shown = control.Shown();
  const std::uint32_t button = control.palette().color(QPalette::Button).rgba();
  EXPECT_EQ(Pixel(shown, 80, 55), Pixel(second, 0, 0));
  EXPECT_EQ(Pixel(shown, 80 + 29, 55 + 49), Pixel(second, 29, 49));
  EXPECT_EQ(Pixel(shown, 80 + 35, 55 + 5), bg) << "the new picture does not cover this part";
  EXPECT_EQ(Pixel(shown, 10, 10), button) << "outside the output the control shows itself";
  EXPECT_EQ(control.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(90, 60),
            QColor::fromRgb(Pixel(second, 10, 5)).rgba());

  // Backwards, from the new picture back to input 1; a picture larger than the control is cut.
  ASSERT_TRUE(engine.SetInputPicture(true, OldPicture(300, 100)));
  ASSERT_TRUE(engine.PlayInControl(IdOf("Fade"), &control, 0, false));
  EXPECT_EQ(engine.Output().size(), QSize(200, 100));
  EXPECT_DOUBLE_EQ(engine.Duration(), 1.0) << "0 keeps the transition's own duration";
  EXPECT_EQ(Pixel(control.Shown(), 0, 30), Pixel(OldPicture(300, 100), 0, 0));

  // No preview without a control or an input.
  EXPECT_FALSE(engine.PlayInControl(IdOf("Fade"), nullptr, 0, true));
  engine.SetInputPicture(false, QImage());
  EXPECT_FALSE(engine.PlayInControl(IdOf("Fade"), &control, 0, true));
  EXPECT_EQ(engine.m_hrLast, TransitionStatus::MissingInput);
}

TEST_F(TransitionPreview, TheSelectedEntryPlaysAndTheRandomEntryPlaysOneAfterIt) {
  engine.SetInputPicture(true, OldPicture(20, 20));
  engine.SetInputPicture(false, NewPicture(20, 20));
  QComboBox combo;
  combo.addItem(QStringLiteral("<random transition>"));
  EXPECT_FALSE(engine.PlaySelected(&combo, &control, 0.2, true)) << "nothing selected";
  combo.setCurrentIndex(0);
  EXPECT_FALSE(engine.PlaySelected(&combo, &control, 0.2, true)) << "the random entry alone plays nothing";

  // The random entry and one transition: that transition, every time.
  int iris = 0;
  while (TransitionAt(iris)->registryName != QLatin1String("Iris")) ++iris;
  combo.addItem(QStringLiteral("Iris"), iris);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(engine.PlaySelected(&combo, &control, 0.2, true));
    EXPECT_EQ(engine.TransformClassId(), IdOf("Iris"));
  }
  // An entry without data elsewhere in the list plays nothing.
  combo.addItem(QStringLiteral("(none)"));
  combo.setCurrentIndex(2);
  EXPECT_FALSE(engine.PlaySelected(&combo, &control, 0.2, true));

  QListWidget list;
  CTransitionEngine::FillList(&list, true, -1);
  list.setCurrentRow(4);
  ASSERT_TRUE(engine.PlaySelected(&list, &control, 0.2, false));
  EXPECT_EQ(engine.TransformClassId(), TransitionAt(4)->classId);
  EXPECT_DOUBLE_EQ(engine.Duration(), 0.2);
}

TEST_F(TransitionPreview, DisplayStringsNameTheTransitionAndItsFrameRate) {
  std::unique_ptr<TransitionEngine> saved(theApp.m_pTransitions.release());
  auto *real = new CTransitionEngine;
  theApp.m_pTransitions.reset(real);
  real->m_dFrameRate = 42.5;
  MyPicture picture;
  picture.transitionID = IdOf("ClockWipe");
  QString text;
  ExpandDisplayString(nullptr, nullptr, &picture, QStringLiteral("%pt %FR"), text);
  EXPECT_EQ(text, QStringLiteral("Quirvel.Transition.ClockWipe 42.5"));
  theApp.m_pTransitions.reset(saved.release());
}

TEST(TransitionScreenshots, EachEffectHalfWay) {
  // Two pictures that show what moves where: a warm gradient with a disc, and cool stripes.
  QImage from(320, 200, QImage::Format_RGB32), to(320, 200, QImage::Format_RGB32);
  {
    QPainter p(&from);
    QLinearGradient g(0, 0, 320, 200);
    g.setColorAt(0, QColor(250, 200, 60));
    g.setColorAt(1, QColor(200, 60, 40));
    p.fillRect(from.rect(), g);
    p.setBrush(QColor(255, 250, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(110, 90), 45, 45);
  }
  {
    QPainter p(&to);
    for (int y = 0; y < 200; y += 20) p.fillRect(0, y, 320, 20, y % 40 ? QColor(30, 90, 160) : QColor(60, 170, 200));
    p.setPen(QPen(Qt::white, 6));
    p.drawLine(0, 200, 320, 0);
  }
  const QString dir = testing_support::testOutputDir() + QStringLiteral("/transitions");
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const TransitionEffect &effect : BuiltInTransitions()) {
    CTransitionEngine engine;
    ASSERT_TRUE(Prepare(engine, effect.classId, from, to));
    const QImage frame = FrameAt(engine, 0.4);
    const QString path = dir + QStringLiteral("/%1.png").arg(QLatin1String(effect.registryName));
    ASSERT_TRUE(frame.save(path)) << qPrintable(path);
    EXPECT_EQ(QImage(path).size(), QSize(320, 200));
  }
}
