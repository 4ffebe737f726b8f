// The Build display string dialog: the four code lists from the code table (with the album's
// custom fields first in the last list), one selection across the lists, Add putting the code at
// the caret, Test expanding for the album and picture, and the dialog opened by the other dialogs'
// "Display string..." buttons through the installed builder, giving the edited template back.
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "core/albumdoc.h"
#include "core/fielddef.h"
#include "core/picture.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "resources/ids/rename_ids.h"
#include "tests/windows/viewtest.h"
#include "windows/buildstringdlg.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"

namespace {

using view_test::DialogAnswer;
using view_test::ViewFixture;
using L = CBuildDisplayStringDlg::List;

class BuildString : public ViewFixture {
 protected:
  static QStringList Texts(const QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
  static QLineEdit *Template(CBuildDisplayStringDlg &d) {
    return qobject_cast<QLineEdit *>(FindControl(&d, ids::IDC_BDS_TEMPLATE));
  }
  static QString Result(CBuildDisplayStringDlg &d) {
    return qobject_cast<QPlainTextEdit *>(FindControl(&d, ids::IDC_BDS_RESULT))->toPlainText();
  }
  static QString Code(CBuildDisplayStringDlg &d) { return qobject_cast<QLabel *>(FindControl(&d, ids::IDC_BDS_CODE))->text(); }
  static void Choose(CBuildDisplayStringDlg &d, L list, const QString &text) {
    const QList<QListWidgetItem *> found = d.ListAt(list)->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    d.ListAt(list)->setCurrentItem(found.first());
  }
};

TEST_F(BuildString, ListsHoldTheCodeTableAndTheAlbumsCustomFields) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  {
    // Without custom fields there is no separator: the last list starts with the other codes.
    CBuildDisplayStringDlg dialog(nullptr, view, album, nullptr);
    dialog.EnsureInitialized();
    EXPECT_EQ(Texts(dialog.ListAt(L::MiscList)).value(0), QStringLiteral("Quirvel version"));
    EXPECT_FALSE(Texts(dialog.ListAt(L::MiscList)).contains(QStringLiteral("----------------------")));
    EXPECT_EQ(Texts(dialog.ListAt(L::FileNameList)).mid(0, 3),
              (QStringList{"Full pathname", "Relative pathname", "Simple filename"}));
    EXPECT_TRUE(Texts(dialog.ListAt(L::AlbumList)).contains(QStringLiteral("Album name")));
    EXPECT_TRUE(Texts(dialog.ListAt(L::PictureList)).contains(QStringLiteral("Full comment")));
  }
  album->listCustomFields.append(FieldDef(QStringLiteral("Place"), 0));
  album->listCustomFields.append(FieldDef(QStringLiteral("Camera"), 35));
  album->listCustomFields.append(FieldDef(QStringLiteral("Lens"), 61));
  album->listCustomFields.append(FieldDef(QStringLiteral("Too far"), 62));
  CBuildDisplayStringDlg dialog(nullptr, view, album, nullptr);
  dialog.EnsureInitialized();
  const QStringList misc = Texts(dialog.ListAt(L::MiscList));
  EXPECT_EQ(misc.mid(0, 5), (QStringList{"Place", "Camera", "Lens", "----------------------", "Quirvel version"}));
  EXPECT_FALSE(misc.contains(QStringLiteral("Too far")));
  struct Case {
    L list;
    const char *item;
    const char *code;
  } cases[] = {
      {L::MiscList, "Place", "%C0"}, {L::MiscList, "Camera", "%CZ"}, {L::MiscList, "Lens", "%Cz"},
      {L::MiscList, "----------------------", ""}, {L::AlbumList, "Album name", "%AN"},
      {L::FileNameList, "Lowercase extension", "%Fe"}, {L::MiscList, "Batch rename counter", "%KP"},
      {L::MiscList, "Line break", "%|"}, {L::FileNameList, "Filename w/o extension", "%BF"},
  };
  for (const Case &c : cases) {
    Choose(dialog, c.list, QString::fromUtf8(c.item));
    EXPECT_EQ(Code(dialog), QString::fromUtf8(c.code)) << c.item;
    // One selection across the four lists.
    for (int other = 0; other < L::ListCount; ++other)
      if (other != c.list) {
        EXPECT_TRUE(dialog.ListAt(L(other))->selectedItems().isEmpty()) << c.item << other;
      }
  }
}

TEST_F(BuildString, AddPutsTheCodeAtTheCaretAndTestExpandsIt) {
  CQuirvelView *view = AlbumWith({"beach.jpg"});
  ASSERT_NE(view, nullptr);
  CQuirvelDoc *album = Album(view);
  album->pFirstPicture->sComment = QStringLiteral("sunset");
  CBuildDisplayStringDlg dialog(nullptr, view, album, album->pFirstPicture);
  dialog.m_strDisplayString = QStringLiteral("[] %FC");
  dialog.EnsureInitialized();
  EXPECT_EQ(Result(dialog), QStringLiteral("[] sunset"));  // the template as it came, expanded once

  // Nothing chosen: Add does nothing.
  dialog.OnAdd();
  EXPECT_EQ(Template(dialog)->text(), QStringLiteral("[] %FC"));
  // The code goes in at the caret, in place of what is selected there.
  Template(dialog)->setCursorPosition(1);
  Choose(dialog, L::FileNameList, QStringLiteral("Simple filename"));
  dialog.OnAdd();
  EXPECT_EQ(Template(dialog)->text(), QStringLiteral("[%FN] %FC"));
  Template(dialog)->setSelection(6, 3);
  Choose(dialog, L::MiscList, QStringLiteral("Percent sign"));
  qobject_cast<QPushButton *>(FindControl(&dialog, ids::IDC_BDS_ADD))->click();
  EXPECT_EQ(Template(dialog)->text(), QStringLiteral("[%FN] %%"));
  Template(dialog)->undo();
  EXPECT_EQ(Template(dialog)->text(), QStringLiteral("[%FN] %FC"));
  qobject_cast<QPushButton *>(FindControl(&dialog, ids::IDC_BDS_TEST))->click();
  EXPECT_EQ(Result(dialog), QStringLiteral("[beach.jpg] sunset"));
  EXPECT_EQ(dialog.m_strTestResult, QStringLiteral("[beach.jpg] sunset"));

  // Without an album or a picture the codes that need them expand to nothing.
  CBuildDisplayStringDlg bare(nullptr, nullptr, nullptr, nullptr);
  bare.m_strDisplayString = QStringLiteral("<%FN|%AN>");
  bare.EnsureInitialized();
  EXPECT_EQ(Result(bare), QStringLiteral("<|>"));
}

// The "Display string..." buttons of the other dialogs reach the dialog through the builder the
// program installs: OK gives the edited text back, Cancel the old one.
TEST_F(BuildString, InstalledBuilderEditsTheCallersText) {
  CQuirvelView *view = AlbumWith({"a.jpg"});
  ASSERT_NE(view, nullptr);
  ScopedHook<DisplayStringBuilder *> keep(SetDisplayStringBuilder, nullptr);
  InstallDisplayStringBuilder();
  for (const bool ok : {true, false}) {
    QString text = QStringLiteral("%AN");
    DialogAnswer answer([&](QDialog &d) {
      auto &dialog = dynamic_cast<CBuildDisplayStringDlg &>(d);
      EXPECT_EQ(Template(dialog)->text(), QStringLiteral("%AN"));
      Template(dialog)->end(false);
      Choose(dialog, L::PictureList, QStringLiteral("Width"));
      dialog.OnAdd();
      if (ok)
        dialog.accept();
      else
        dialog.reject();
      return dialog.result();
    });
    EXPECT_EQ(EditDisplayStringIn(view, nullptr, Album(view), nullptr, text), ok);
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(text, ok ? QStringLiteral("%AN%PW") : QStringLiteral("%AN"));
  }
}

}  // namespace
