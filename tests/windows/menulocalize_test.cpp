// Menus in the user's language: popup titles by position, command entries by command id.
#include <gtest/gtest.h>

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "platform/langfile.h"
#include "resources/ids.h"
#include "windows/menulocalize.h"

namespace {

TEST(Strings, MenusAreLocalisedByPositionAndCommandId) {
  QMenuBar bar;
  QMenu *file = bar.addMenu(QStringLiteral("&File"));
  QAction *open = file->addAction(QStringLiteral("&Open"));
  SetCommandId(open, ids::ID_FILE_OPEN);
  file->addSeparator();
  QMenu *recent = file->addMenu(QStringLiteral("Recent"));
  QAction *unnamed = recent->addAction(QStringLiteral("none"));
  QMenu *help = bar.addMenu(QStringLiteral("&Help"));
  QAction *about = help->addAction(QStringLiteral("&About"));
  SetCommandId(about, ids::ID_APP_ABOUT);

  // 5000 File, 5001 Recent (nested popups count in order), 5002 Help (missing: kept).
  const LanguageTable lang = [] {
    LanguageTable t;
    t.load("QuirvelLanguage 1\n[Strings]\n5000=&Fichier\n5001=R\xc3\xa9" "cents\n57601=&Ouvrir\\tCtrl+O\n");
    return t;
  }();
  EXPECT_EQ(LocalizeMenu(&lang, &bar, ids::MENU_BASE_MAIN), 1);
  EXPECT_EQ(file->title(), QStringLiteral("&Fichier"));
  EXPECT_EQ(recent->title(), QStringLiteral("Récents"));
  EXPECT_EQ(help->title(), QStringLiteral("&Help"));
  EXPECT_EQ(open->text(), QStringLiteral("&Ouvrir\tCtrl+O"));
  EXPECT_EQ(about->text(), QStringLiteral("&About"));
  EXPECT_EQ(unnamed->text(), QStringLiteral("none"));
  EXPECT_EQ(NextMenuStringId(), 5003);

  // Base 0 continues where the last call stopped.
  QMenu context;
  context.addMenu(QStringLiteral("Sub"));
  LocalizeMenu(&lang, &context, 0);
  EXPECT_EQ(NextMenuStringId(), 5004);
}

}  // namespace
