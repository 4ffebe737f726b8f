// Localised texts: the language file first, the program's own texts behind it, text resources,
// and the exported string lookup.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/docview.h"
#include "core/exports.h"
#include "core/localize.h"
#include "resources/ids.h"
#include "tests/support/scopedlanguage.h"
#include "tests/support/testsupport.h"

namespace {

QString load(unsigned id, int size = 256) {
  std::vector<char16_t> buffer(std::size_t(std::max(size, 1)), u'#');
  MyLoadString(id, buffer.data(), size);
  return QString::fromUtf16(buffer.data());
}

TEST(Strings, LanguageFileFirstThenTheProgramsOwnText) {
  EXPECT_EQ(theApp.LoadString(ids::IDS_CAPTION_ERROR), QStringLiteral("Error !"));
  EXPECT_EQ(load(ids::IDS_CAPTION_ERROR), QStringLiteral("Error !"));
  EXPECT_EQ(theApp.LoadString(999999), QString());
  {
    ScopedLanguage lang("QuirvelLanguage 1\n[Strings]\n40151=Erreur !\n40152=\n");
    EXPECT_EQ(theApp.LoadString(ids::IDS_CAPTION_ERROR), QStringLiteral("Erreur !"));
    EXPECT_EQ(load(ids::IDS_CAPTION_ERROR), QStringLiteral("Erreur !"));
    // A text the language file lacks comes from the program, for that text only.
    EXPECT_EQ(theApp.LoadString(ids::IDS_CAPTION_WAIT), QStringLiteral("Wait..."));
    // An empty text in the language file is no text: the program's own stands.
    EXPECT_EQ(theApp.LoadString(ids::IDS_CAPTION_CAUTION), QStringLiteral("Caution !!!"));
    EXPECT_EQ(LoadBuiltinString(ids::IDS_CAPTION_ERROR), QStringLiteral("Error !"));
    theApp.LoadCaptions();
    EXPECT_EQ(theApp.messages().strCaptionError, QStringLiteral("Erreur !"));
    // Back to the built-in texts: the captions follow.
    theApp.UnloadLanguageLibrary();
    EXPECT_EQ(theApp.messages().strCaptionError, QStringLiteral("Error !"));
  }
}

TEST(Strings, TheQuestionBeforeClosingAModifiedDocumentIsInTheUsersLanguage) {
  CDocument doc;
  doc.SetTitle(QStringLiteral("Holiday"));
  doc.SetModifiedFlag(true);
  CDocument untitled;
  untitled.SetModifiedFlag(true);
  testing_support::MessageRecorder boxes;
  boxes.answers << mb::IDCANCEL << mb::IDCANCEL << mb::IDCANCEL;
  EXPECT_FALSE(doc.SaveModified());
  {
    ScopedLanguage lang("QuirvelLanguage 1\n[Strings]\n61699=Enregistrer %1 ?\n61440=Sans titre\n");
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_FALSE(untitled.SaveModified());
  }
  ASSERT_EQ(boxes.shown.size(), 3);
  EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Save changes to Holiday?"));
  EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Quirvel"));
  EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Enregistrer Holiday ?"));
  EXPECT_EQ(boxes.shown[2].text, QStringLiteral("Enregistrer Sans titre ?"));
}

TEST(Strings, MyLoadStringAlwaysTerminatesAndReportsTheFullLength) {
  std::vector<char16_t> buffer(8, u'#');
  EXPECT_EQ(MyLoadString(ids::IDS_APP_NAME, buffer.data(), 8), 7);  // "Quirvel" fits with its zero
  EXPECT_EQ(QString::fromUtf16(buffer.data()), QStringLiteral("Quirvel"));
  EXPECT_EQ(MyLoadString(ids::IDS_APP_NAME, buffer.data(), 4), 7);  // cut: the result says so
  EXPECT_EQ(QString::fromUtf16(buffer.data()), QStringLiteral("Qui"));
  EXPECT_EQ(MyLoadString(ids::IDS_APP_NAME, nullptr, 0), 7);
  buffer[0] = u'#';
  EXPECT_EQ(MyLoadString(999999, buffer.data(), 8), 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST(Strings, TextResourcesComeFromTheProgramWhenNoLanguageFileIsLoaded) {
  EXPECT_FALSE(LoadTextResource(12345, true).has_value());
  ScopedLanguage lang("QuirvelLanguage 1\n[Text]\n12345=translated\n");
  EXPECT_EQ(LoadTextResource(12345, true).value_or(QString()), QStringLiteral("translated"));
  EXPECT_FALSE(LoadTextResource(12345, false).has_value());
}

}  // namespace

// Tables written apart meet in one program: an id given a text in two of them would show
// whichever table happened to be read last.
TEST(Strings, NoIdHasATextInTwoBuiltInTables) {
  const QDir dir(::testing_support::sourceDir() + QStringLiteral("/resources/strings"));
  const QStringList tables = dir.entryList({QStringLiteral("*.lang")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(tables.isEmpty());
  QHash<QString, QString> owner;
  QStringList twice;
  for (const QString &name : tables) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    for (const QByteArray &raw : f.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw);
      const qsizetype eq = line.indexOf(u'=');
      bool numeric = false;
      if (eq > 0) line.left(eq).toUInt(&numeric);
      if (!numeric) continue;
      const QString id = line.left(eq);
      if (owner.contains(id)) twice << id + QStringLiteral(" (") + owner[id] + QStringLiteral(", ") + name + u')';
      else owner.insert(id, name);
    }
  }
  EXPECT_TRUE(twice.isEmpty()) << twice.join(u' ').toStdString();
}
