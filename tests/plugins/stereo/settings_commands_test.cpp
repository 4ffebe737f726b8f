// The plug-in's texts, settings and command language, through its application object with the
// program's functions answered by the test: what the profile's texts read as, what the commands
// set and answer, and which pictures count as stereo pairs.
#include <gtest/gtest.h>

#include "automation/pluginhost/qpx.h"
#include "core/moduleversion.h"
#include "plugins/stereo/duospecapp.h"
#include "plugins/stereo/duospectexts.h"
#include "tests/plugins/stereo/stereotestkit.h"

namespace {

using namespace duospec;
using stereo_test::FakeHost;

// Drives the one CDuospecApp instance through settings, commands and the stereo pair test, with a
// FakeHost standing in for the program. The app outlives each test, so SetUp reads the settings
// afresh from the new host's empty profile, which brings back the defaults. Tests then change the
// profile and call InitSettings again, or send commands through run, and look at the settings, the
// answer buffer or the result text.
class DuospecSettingsTest : public ::testing::Test {
 protected:
  // The host member is built and bound before SetUp runs, so InitSettings already reads from the
  // fake.
  void SetUp() override { app().InitSettings(); }
  static CDuospecApp &app() { return CDuospecApp::Instance(); }
  // Runs a command and returns what it wrote into the answer buffer.
  static QString run(const QString &command) {
    // Starts empty, so a command that writes no answer gives an empty string.
    QString answer;
    app().Execute(command, &answer);
    return answer;
  }
  FakeHost host;
};

TEST_F(DuospecSettingsTest, TextsTheProgramReads) {
  EXPECT_EQ(Text(qpx::kSignature), QStringLiteral("QPX - Quirvel eXtension"));
  EXPECT_EQ(Text(qpx::kMinVersion), GetModuleVersionString()) << "the version the plug-in is built with";
  EXPECT_EQ(Text(qpx::kFlags), QStringLiteral("4156"));
  EXPECT_EQ(Text(qpx::kName), QStringLiteral("QPX_Duospec"));
  const QList<ProcessingTypeName> types = ProcessingTypeNames();
  // Must stop the test on failure, since the lines below index up to 24.
  ASSERT_EQ(types.size(), 25);
  EXPECT_EQ(types[0].name, QStringLiteral("Side by side (parallel or crossed view)"));
  EXPECT_EQ(types[2].code, 2);
  EXPECT_EQ(types[5].code, 9) << "the list keeps the id order, not the codes'";
  EXPECT_EQ(types[24].code, 24);
  // The program's text comes first (a language file).
  host.texts.insert(1510, QStringLiteral("Nebeneinander|0"));
  EXPECT_EQ(ProcessingTypeNames()[0].name, QStringLiteral("Nebeneinander"));
}

TEST_F(DuospecSettingsTest, DefaultsAndProfileNumberForms) {
  // A reference, so the checks after the second InitSettings see the new values.
  const DuospecSettings &s = app().settings;
  EXPECT_EQ(s.processType, 0);
  EXPECT_TRUE(s.useExtension);
  EXPECT_TRUE(s.useRatio);
  EXPECT_EQ(s.extension, QStringLiteral(".jps"));
  EXPECT_EQ(s.ratio, 2.0);
  EXPECT_EQ(s.desat, 0.5);
  EXPECT_EQ(s.imreDubAdjust, 20);
  EXPECT_EQ(s.resizeWidth, 1024);
  EXPECT_EQ(s.station.left, 50);
  EXPECT_EQ(s.station.bottom, 530);
  EXPECT_EQ(app().cas.port, 2000);
  EXPECT_EQ(app().colors.saturationOffset, -50);
  EXPECT_EQ(app().dubois, BuiltInDuboisMatrix());

  const QString section = QStringLiteral("QPX_Duospec");
  // Number reading skips leading blanks and stops at the first character that does not fit: "
  // 11abc" gives 11, and "1.5x" below gives 1.5.
  host.set(section, QStringLiteral("ProcessType"), QStringLiteral(" 11abc"));
  host.set(section, QStringLiteral("AnaXOffset"), QStringLiteral("-7"));
  host.set(section, QStringLiteral("JPSratio"), QStringLiteral("1.5x"));
  // Each part keeps its low byte only: 300 - 256 = 44. The absent third part counts as 0.
  host.set(section, QStringLiteral("AnaBkgrnd"), QStringLiteral("300 20"));
  // Twelve of the eighteen values: the remaining six become 0 and do not keep the built-in ones.
  host.set(section, QStringLiteral("DuboisMatrix"), QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
  host.set(section, QStringLiteral("Super3DStation_Pos"), QStringLiteral("10,20,,40"));
  host.set(section, QStringLiteral("ResizeW"), QStringLiteral("wide"));
  app().InitSettings();
  EXPECT_EQ(s.processType, 11);
  EXPECT_EQ(s.offset, -7);
  EXPECT_EQ(s.ratio, 1.5);
  EXPECT_EQ(s.resizeWidth, 0) << "text that is no number reads as 0";
  EXPECT_EQ(s.background, RGB(44, 20, 0));
  const DuboisMatrix expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(app().dubois, expected);
  // Reading stops at the missing width: the rectangle keeps its default right edge.
  EXPECT_EQ(s.station.left, 10);
  EXPECT_EQ(s.station.top, 20);
  EXPECT_EQ(s.station.right, 550);
  EXPECT_EQ(s.station.bottom, 530);
  // A fourth number is ignored. In the next line -1 has the low byte 255, and the two absent parts
  // are 0.
  EXPECT_EQ(ParseColorTriple(QStringLiteral("1,2,3,4")), RGB(1, 2, 3));
  EXPECT_EQ(ParseColorTriple(QStringLiteral("-1")), RGB(255, 0, 0));

  DuboisMatrix written = BuiltInDuboisMatrix();
  WriteDuboisMatrix(&written, QStringLiteral("mine"));
  EXPECT_EQ(host.value(section, QStringLiteral("DuboisMatrix_mine")),
            QStringLiteral("0.437,0.449,0.164,-0.011,-0.032,-0.007,-0.062,-0.062,-0.024,0.377,0.761,0.009,-0.048,-0.05,-0.017,"
                           "-0.026,-0.093,1.234"));
  // A null matrix removes the entry. The fake stores its keys as lower-case section/key, hence the
  // spelling in the check.
  WriteDuboisMatrix(nullptr, QStringLiteral("mine"));
  EXPECT_FALSE(host.profile.contains(QStringLiteral("qpx_duospec/duboismatrix_mine")));
}

TEST_F(DuospecSettingsTest, CommandsSetAndAnswerWithoutRegardToCase) {
  // The steps share one app and their order matters: most queries read back what the step before
  // them set. "Mode=abc" sets 0, as text that is no number does in the profile. An unknown name
  // and a text without an equals sign both leave the buffer empty.
  struct Step {
    const char *command;
    const char *answer;  // what the buffer holds afterwards
  } steps[] = {
      {"MODE=5", ""},          {"mode=?", "5"},       {"Mode=abc", ""},         {"mode=?", "0"},
      {"jpsratio=1.5", ""},    {"jpsratio=?", "1.5"}, {"desat=0.25", ""},       {"DESAT=?", "0.25"},
      {"jpsextension=.x3d", ""}, {"jpsextension=?", ".x3d"}, {"swap=1", ""},    {"swap=?", "1"},
      {"anaxoffset=-12", ""},  {"anaxoffset=?", "-12"}, {"resizejps_w=640", ""}, {"resizejps_w=?", "640"},
      {"nosuchname=?", ""},    {"no equals sign", ""},
  };
  for (const Step &step : steps) EXPECT_EQ(run(QString::fromLatin1(step.command)), QString::fromLatin1(step.answer)) << step.command;
  // Setting leaves the result text at the last query's answer.
  run(QStringLiteral("mode=3"));
  // 640 comes from "resizejps_w=?", the last query that had an answer; the unknown name after it
  // did not clear the text.
  EXPECT_EQ(app().ResultText(), QStringLiteral("640"));
  run(QStringLiteral("CAS=server"));
  EXPECT_EQ(app().ResultText(), QStringLiteral("640")) << "CAS server outside type 15 does nothing";
  // Unlike the unknown name, this query does replace the result text, with an empty one.
  run(QStringLiteral("CAS=?"));
  EXPECT_EQ(app().ResultText(), QString());
  // Nothing is written to the profile.
  EXPECT_TRUE(host.profile.isEmpty());
}

TEST_F(DuospecSettingsTest, ResetClearsTheOptionsAndKeepsTheNumbers) {
  // Each option is switched on first, since one that was already off would prove nothing. Offset
  // 9, ratio 3 and desat 0.1 differ from their defaults, so a reset that touched them would show.
  for (const char *c : {"mode=11", "swap=1", "mirror1=1", "mirror2=1", "flip1=1", "flip2=1", "cropanag=1", "resizejps=1",
                        "centerjps=1", "swapoutput=1", "anaxoffset=9", "jpsratio=3", "resizejps_h=480", "desat=0.1"})
    run(QString::fromLatin1(c));
  run(QStringLiteral("ReSeT"));
  const DuospecSettings &s = app().settings;
  EXPECT_EQ(s.processType, 0);
  EXPECT_FALSE(s.swapLeftRight || s.mirrorFirst || s.mirrorSecond || s.flipFirst || s.flipSecond || s.crop || s.resize ||
               s.center || s.swapOutput);
  EXPECT_EQ(s.offset, 9);
  EXPECT_EQ(s.ratio, 3.0);
  EXPECT_EQ(s.resizeHeight, 480);
  EXPECT_EQ(s.desat, 0.1);
}

TEST_F(DuospecSettingsTest, StereoPairsByRatioOrByExtension) {
  // The defaults apply here: ratio 2.0 and extension .jps. 3000 / 2000 = 1.5 is too narrow, while
  // 4000 / 2000 = 2 just reaches the limit. The extension counts in any case of letters but only
  // at the very end of the path, not in a folder name or before another extension. A height of 0
  // has no ratio and is no pair.
  struct Case {
    int width, height;
    const char *path;
    bool pair;
  } cases[] = {
      {3000, 2000, "/p/a.jpg", false},      {4000, 2000, "/p/a.jpg", true},    {100, 100, "/p/a.jps", true},
      {100, 100, "/p/A.JPS", true},         {100, 100, "/p.jps/picture", false}, {100, 100, "/p/a.jps.jpg", false},
      {100, 0, "/p/a.jpg", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(app().IsStereoPair(c.width, c.height, QString::fromLatin1(c.path)), c.pair) << c.path << " " << c.width;
  run(QStringLiteral("jpsratio=1.5"));
  EXPECT_TRUE(app().IsStereoPair(3000, 2000, QStringLiteral("/p/a.jpg"))) << "the ratio equals the setting";
  run(QStringLiteral("usejpsratio=0"));
  run(QStringLiteral("usejpsextension=0"));
  // A ratio of 4 and the .jps ending would each be enough if its test were on.
  EXPECT_FALSE(app().IsStereoPair(4000, 1000, QStringLiteral("/p/a.jps"))) << "with both tests off nothing is a pair";
}

}  // namespace
