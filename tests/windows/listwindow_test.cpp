// The list window driven as a user does, offscreen: opened with New List window beside the album's
// thumbnail view; cells of each editor kind edited and written into the pictures (and a refused
// value put back with a beep); sorting by each kind of column; the selection seen in both windows;
// pictures removed, added and hidden while it is open; its positions as the full-screen window and
// scripts walk them; the grid printed to PDF and read back with pdftotext; a screenshot.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fielddef.h"
#include "core/picture.h"
#include "platform/scopedhook.h"
#include "resources/ids.h"
#include "tests/windows/viewtest.h"
#include "windows/commands/albumwalk.h"
#include "windows/commands/commandrouter.h"
#include "windows/controls/fieldeditor.h"
#include "windows/listgridprint.h"
#include "windows/listpicmodel.h"
#include "windows/listpicview.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using view_test::DialogAnswer;
using view_test::ViewFixture;

struct Col {
  const char *header;
  const char *templ;
  int format;
  const char *edit = "";
};

class ListWindow : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    m_beep.emplace(CListPicModel::SetBeepFunction, [this] { ++beeps; });
  }
  void TearDown() override {
    m_beep.reset();
    ViewFixture::TearDown();
  }

  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
      // Editors closed meanwhile are gone.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Opens a list window of the album shown in the thumbnail view.
  CListPicView *OpenList(CQuirvelView *thumbs) {
    thumbs->setFocus();
    EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_NEW_LIST_WINDOW));
    auto *list = dynamic_cast<CListPicView *>(ActiveView());
    EXPECT_NE(list, nullptr);
    if (!list) return nullptr;
    Settle();
    list->OnInitialUpdate();
    Settle();
    return list;
  }

  static void SetColumns(CQuirvelDoc *album, std::initializer_list<Col> columns) {
    album->listColumns.clear();
    for (const Col &c : columns) {
      ListViewColumn column;
      column.sHeader = QString::fromUtf8(c.header);
      column.sDisplayString = QString::fromUtf8(c.templ);
      column.sEditDisplayString = QString::fromUtf8(c.edit);
      column.nFormat = c.format;
      album->listColumns << column;
    }
    album->UpdateAllViews(nullptr, UpdateHint::General);
    Settle();
  }

  // An album of these pictures in its thumbnail view and a list window of it with these columns,
  // sorted backwards by the column, so that rows and album positions differ.
  CListPicView *OpenSortedBackwards(const QStringList &names, std::initializer_list<Col> columns, int column,
                                    CQuirvelView **thumbs) {
    *thumbs = AlbumWith(names);
    if (!*thumbs) return nullptr;
    CListPicView *window = OpenList(*thumbs);
    if (!window) return nullptr;
    SetColumns(Album(*thumbs), columns);
    window->SortByColumn(column, Qt::DescendingOrder);
    Settle();
    return window;
  }

  // The texts of a column as the grid shows them, top to bottom.
  static QStringList ColumnTexts(CListPicView *list, int column) {
    QStringList texts;
    for (int row = 0; row < list->Proxy()->rowCount(); ++row)
      texts << list->Proxy()->index(row, column).data().toString();
    return texts;
  }
  // The row headers (the first column) as shown.
  static QStringList RowHeaders(CListPicView *list) {
    QStringList texts;
    for (int row = 0; row < list->Proxy()->rowCount(); ++row)
      texts << list->Proxy()->headerData(row, Qt::Vertical).toString();
    return texts;
  }
  static QList<int> GridSelectedRows(CListPicView *list) {
    QList<int> rows;
    for (const QModelIndex &i : list->Grid()->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static QStringList SelectedNames(CQuirvelDoc *album) {
    QStringList names;
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
      if (p->IsSelected()) names << p->getShortFileName();
    return names;
  }
  static QPoint CellCentre(CListPicView *list, int row, int column) {
    return list->Grid()->visualRect(list->Proxy()->index(row, column)).center();
  }

  int beeps = 0;

 private:
  std::optional<ScopedHook<CListPicModel::BeepFunction>> m_beep;
};

// --- navigation on rows ---

// List / Thumbnail view opens the album's other kind of window once, then brings it forward.
TEST_F(ListWindow, ListThumbnailSwitchOpensTheOtherKindOnceThenActivatesIt) {
  CQuirvelView *thumbs = AlbumWith({"a.jpg", "b.jpg"});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  auto switchFrom = [this](CQuirvelView *view) {
    view->setFocus();
    EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_LIST_THUMBNAIL_VIEW));
    Settle();
    return ActiveView();
  };
  auto *list = dynamic_cast<CListPicView *>(switchFrom(thumbs));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(album->GetViews().size(), 2);
  // From the list window back to the thumbnails: no new window.
  EXPECT_EQ(switchFrom(list), thumbs);
  EXPECT_EQ(album->GetViews().size(), 2);
  // And to the list window that is open.
  EXPECT_EQ(switchFrom(thumbs), list);
  EXPECT_EQ(album->GetViews().size(), 2);
}

TEST_F(ListWindow, EmptyAlbumShowsOnlyTheTitles) {
  CQuirvelView *thumbs = NewAlbumView();
  ASSERT_NE(thumbs, nullptr);
  CListPicView *list = OpenList(thumbs);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Proxy()->rowCount(), 0);
  EXPECT_EQ(list->GetPictureCount(), 0);
  EXPECT_EQ(list->GetPictureAt(0), nullptr);
  EXPECT_EQ(list->Walk().GetFirstPicture(), nullptr);
  EXPECT_EQ(list->Walk().GetLastPicture(), nullptr);
  EXPECT_FALSE(list->Grid()->horizontalHeader()->isHidden());
}

TEST_F(ListWindow, PositionsFollowTheRowsAsShown) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("a.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  CListPicView *list = OpenList(thumbs);
  ASSERT_NE(list, nullptr);
  SetColumns(album, {{"#", "%p#", 514}, {"Name", "%FN", 1}});
  EXPECT_EQ(RowHeaders(list), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(ColumnTexts(list, 1), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
  const AlbumWalk &walk = list->Walk();
  MyPicture *b = walk.GetFirstPicture(), *a = walk.GetLastPicture();
  ASSERT_TRUE(b && a);
  EXPECT_EQ(b->getShortFileName(), "b.jpg");
  EXPECT_EQ(walk.GetNextPicture(a), nullptr);
  EXPECT_EQ(walk.GetPrevPicture(b), nullptr);

  // Sorted by name, the full-screen window and scripts walk a, b, c; the numbers stay with the rows.
  list->SortByColumn(1, Qt::AscendingOrder);
  QStringList walked;
  for (MyPicture *p = walk.GetFirstPicture(); p; p = walk.GetNextPicture(p)) walked << p->getShortFileName();
  EXPECT_EQ(walked, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
  EXPECT_EQ(RowHeaders(list), (QStringList{"3", "1", "2"}));
  EXPECT_EQ(AlbumWalkOf(list), &list->Walk());
  EXPECT_EQ(list->GetPictureIndex(a), 0);
  // A picture of another album is in no row.
  MyPicture stranger;
  EXPECT_EQ(list->GetPictureIndex(&stranger), -1);
  EXPECT_EQ(walk.GetNextPicture(&stranger), nullptr);
  // The thumbnail view keeps the album's order.
  EXPECT_EQ(thumbs->GetPictureAt(0)->getShortFileName(), "b.jpg");
}

// --- editing ---

TEST_F(ListWindow, EditorsByFieldKindWriteThePicture) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("one.jpg"), QStringLiteral("two.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  FieldDef *text = album->AppendCustomField(QStringLiteral("Place"), kFieldText);
  FieldDef *date = album->AppendCustomField(QStringLiteral("Taken"), kFieldDate);
  FieldDef *time = album->AppendCustomField(QStringLiteral("Hour"), kFieldTime);
  FieldDef *list = album->AppendCustomField(QStringLiteral("Film"), kFieldList);
  ASSERT_TRUE(text && date && time && list);
  ASSERT_EQ(text->nKeyID, 1);
  ASSERT_EQ(list->nKeyID, 4);
  list->choices = {FieldChoice(QStringLiteral("Colour"), 1), FieldChoice(QStringLiteral("Slide"), 2)};
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"Name", "%FN", 1},
                     {"Place", "%C1", 0x10, "%C1"},
                     {"Taken", "%C2", 0x10, "%C2"},
                     {"Hour", "%C3", 0x10, "%C3"},
                     {"Film", "%C4", 0x10, "%C4"},
                     {"Comment", "%FC", 0x10, "%FC"},
                     {"Locked", "%FS", 0x10, "%FN"}});  // the file name cannot be written
  CListPicModel *model = window->Model();
  // Columns that write a custom field have blue titles; one that writes nothing is read-only.
  EXPECT_TRUE(model->headerData(1, Qt::Horizontal, Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model->headerData(5, Qt::Horizontal, Qt::ForegroundRole).isValid());  // comment: editable, no field
  EXPECT_TRUE(model->IsEditable(5));
  EXPECT_FALSE(model->IsEditable(6));
  EXPECT_FALSE(album->listColumns[6].nFormat & 0x10);
  EXPECT_EQ(album->listColumns[2].nFieldType, kFieldDate);
  album->SetModifiedFlag(false);

  CListGrid *grid = window->Grid();
  QAbstractItemDelegate *delegate = grid->itemDelegate();
  MyPicture *two = window->GetPictureAt(1);
  ASSERT_NE(two, nullptr);
  auto openEditor = [&](int column) -> QWidget * {
    const QModelIndex at = window->Proxy()->index(1, column);
    grid->setCurrentIndex(at);
    grid->edit(at);
    Settle();
    return grid->indexWidget(at) ? grid->indexWidget(at) : QApplication::focusWidget();
  };
  auto commit = [&](QWidget *editor) {
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor);
    Settle();
  };

  // Text: typed and Enter.
  openEditor(1);
  auto *line = grid->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("Lisbon"));
  QTest::keyClick(line, Qt::Key_Return);
  Settle();
  ASSERT_NE(two->findCustomField(1), nullptr);
  EXPECT_EQ(two->findCustomField(1)->sText, "Lisbon");
  EXPECT_EQ(window->Proxy()->index(1, 1).data().toString(), "Lisbon");
  EXPECT_TRUE(album->IsModified());

  // Date: a picker.
  openEditor(2);
  auto *datePicker = grid->findChild<CDateTimeCtrl *>();
  ASSERT_NE(datePicker, nullptr);
  EXPECT_EQ(datePicker->Part(), CDateTimeCtrl::kDatePart);
  datePicker->SetValue(QDateTime(QDate(2009, 7, 14), QTime(0, 0), Qt::UTC));
  commit(datePicker);
  ASSERT_NE(two->findCustomField(2), nullptr);
  EXPECT_EQ(two->findCustomField(2)->lTime, QDateTime(QDate(2009, 7, 14), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
  EXPECT_FALSE(window->Proxy()->index(1, 2).data().toString().isEmpty());

  // Time: a picker of the time of day.
  openEditor(3);
  auto *timePicker = grid->findChild<CDateTimeCtrl *>();
  ASSERT_NE(timePicker, nullptr);
  EXPECT_EQ(timePicker->Part(), CDateTimeCtrl::kTimePart);
  timePicker->SetValue(QDateTime(QDate(1970, 1, 1), QTime(17, 45, 30), Qt::UTC));
  commit(timePicker);
  ASSERT_NE(two->findCustomField(3), nullptr);
  EXPECT_EQ(two->findCustomField(3)->lTime, 17 * 3600 + 45 * 60 + 30);

  // Choice list: the field's choices only.
  openEditor(4);
  auto *combo = grid->findChild<CFieldListCombo *>();
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), "Slide");
  combo->setCurrentIndex(1);
  commit(combo);
  ASSERT_NE(two->findCustomField(4), nullptr);
  EXPECT_EQ(two->findCustomField(4)->sText, "Slide");
  EXPECT_EQ(window->Proxy()->index(1, 4).data().toString(), "Slide");

  // The other picture kept its values; nothing beeped.
  EXPECT_EQ(window->GetPictureAt(0)->findCustomField(1), nullptr);
  EXPECT_EQ(beeps, 0);

  // A read-only column opens no editor.
  const QModelIndex locked = window->Proxy()->index(1, 6);
  grid->setCurrentIndex(locked);
  grid->edit(locked);
  Settle();
  EXPECT_EQ(grid->findChild<QLineEdit *>(), nullptr);
}

TEST_F(ListWindow, RefusedValueRevertsWithABeep) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("one.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"Name", "%FN", 1}, {"Comment", "%FC", 0x10, "%FC"}});
  MyPicture *one = window->GetPictureAt(0);
  one->sComment = QStringLiteral("kept");
  album->NotifyPictureChanged(one);
  Settle();
  // A script changes the column behind the window's back: its edit string is no code at all.
  album->listColumns[1].sEditDisplayString = QStringLiteral("%");
  album->SetModifiedFlag(false);
  const QModelIndex at = window->Proxy()->index(0, 1);
  window->Grid()->setCurrentIndex(at);
  window->Grid()->edit(at);
  Settle();
  auto *line = window->Grid()->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("lost"));
  QTest::keyClick(line, Qt::Key_Return);
  Settle();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(one->sComment, "kept");
  EXPECT_EQ(window->Proxy()->index(0, 1).data().toString(), "kept");
  EXPECT_FALSE(album->IsModified());
}

TEST_F(ListWindow, EditRefillsTheRowAndTheOtherWindows) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("one.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  // Two columns show the comment, one of them edits it.
  SetColumns(album, {{"Name", "%FN", 1}, {"Comment", "%FC", 0x10, "%FC"}, {"Again", "[%FC]", 1}});
  EXPECT_EQ(window->Proxy()->index(0, 2).data().toString(), "[]");
  ASSERT_TRUE(window->Proxy()->setData(window->Proxy()->index(0, 1), QStringLiteral("sunset")));
  Settle();
  EXPECT_EQ(window->Proxy()->index(0, 2).data().toString(), "[sunset]");
  EXPECT_EQ(thumbs->GetPictureAt(0)->sComment, "sunset");
}

// --- sorting ---

TEST_F(ListWindow, SortsByEachColumnKind) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"), QStringLiteral("p3.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  FieldDef *a = album->AppendCustomField(QStringLiteral("A"), kFieldText);
  FieldDef *b = album->AppendCustomField(QStringLiteral("B"), kFieldText);
  FieldDef *when = album->AppendCustomField(QStringLiteral("When"), kFieldDate);
  ASSERT_TRUE(a && b && when);
  const char *aValues[] = {"12", "-3", "5"};
  const char *bValues[] = {"12", "-3", ""};
  const QDate dates[] = {QDate(2001, 5, 1), QDate(1999, 1, 2), QDate(2001, 4, 30)};
  MyPicture *p = album->pFirstPicture;
  for (int i = 0; i < 3 && p; ++i, p = p->pNext) {
    p->setCustomFieldText(1, QString::fromLatin1(aValues[i]));
    if (*bValues[i]) p->setCustomFieldText(2, QString::fromLatin1(bValues[i]));
    p->setCustomFieldTime(3, std::int32_t(QDateTime(dates[i], QTime(0, 0), Qt::UTC).toSecsSinceEpoch()), false);
    p->sComment = QStringLiteral("%1").arg(100 / (i + 1));  // 100, 50, 33
  }
  album->sDateFormat = QStringLiteral("%d.%m.%Y");  // day first: as text, the dates sort wrongly
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"Name", "%FN", 1},
                     {"Auto numbers", "%C1", 0},
                     {"Auto with empty", "%C2", 0},
                     {"Text", "%FC", 1},
                     {"Number", "%FC", 2},
                     {"Date", "%C3", 0x10, "%C3"}});
  struct Case {
    int column;
    Qt::SortOrder order;
    QStringList names;
  };
  const Case cases[] = {
      {1, Qt::AscendingOrder, {"p2.jpg", "p3.jpg", "p1.jpg"}},   // -3, 5, 12 as numbers
      {1, Qt::DescendingOrder, {"p1.jpg", "p3.jpg", "p2.jpg"}},
      {2, Qt::AscendingOrder, {"p3.jpg", "p2.jpg", "p1.jpg"}},   // "", "-3", "12": the empty cell makes it text
      {3, Qt::AscendingOrder, {"p1.jpg", "p3.jpg", "p2.jpg"}},   // "100" < "33" < "50" as text
      {4, Qt::AscendingOrder, {"p3.jpg", "p2.jpg", "p1.jpg"}},   // 33, 50, 100 as numbers
      {5, Qt::AscendingOrder, {"p2.jpg", "p3.jpg", "p1.jpg"}},   // 1999, 30 April 2001, 1 May 2001
  };
  for (const Case &c : cases) {
    // As a click on the column's title does.
    window->Grid()->horizontalHeader()->setSortIndicator(c.column, c.order);
    Settle();
    EXPECT_EQ(ColumnTexts(window, 0), c.names) << "column " << c.column << " order " << int(c.order);
    EXPECT_EQ(window->GetPictureAt(0)->getShortFileName(), c.names.first()) << c.column;
  }
}

// A sort moves rows, not pictures: the selection and the current row stay on their pictures, and
// pictures that come or go afterwards take or leave their sorted places.
TEST_F(ListWindow, SortKeepsSelectionAndPlacesNewPictures) {
  CQuirvelView *thumbs = AlbumWith(Numbered(QStringLiteral("k"), 5));
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  const int numbers[] = {50, 9, 100, 33, 7};
  int i = 0;
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) p->sComment = QString::number(numbers[i++]);
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"#", "%p#", 514}, {"Name", "%FN", 1}, {"Number", "%FC", 2}});
  auto currentName = [window] {
    MyPicture *p = window->PictureOfRow(window->Grid()->currentIndex().row());
    return p ? p->getShortFileName() : QString();
  };

  // k01 and k03 selected, k03 current.
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(window, 1, 1));
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(window, 3, 1));
  Settle();
  ASSERT_EQ(SelectedNames(album), (QStringList{"k01.jpg", "k03.jpg"}));
  ASSERT_EQ(currentName(), "k03.jpg");

  struct Case {
    int column;
    Qt::SortOrder order;
    QStringList names;
    QList<int> selectedRows;
  };
  const Case sorts[] = {
      {1, Qt::DescendingOrder, {"k04.jpg", "k03.jpg", "k02.jpg", "k01.jpg", "k00.jpg"}, {1, 3}},
      {2, Qt::AscendingOrder, {"k04.jpg", "k01.jpg", "k03.jpg", "k00.jpg", "k02.jpg"}, {1, 2}},  // 7 9 33 50 100
      {2, Qt::DescendingOrder, {"k02.jpg", "k00.jpg", "k03.jpg", "k01.jpg", "k04.jpg"}, {2, 3}},
      {-1, Qt::AscendingOrder, {"k00.jpg", "k01.jpg", "k02.jpg", "k03.jpg", "k04.jpg"}, {1, 3}},
  };
  for (const Case &c : sorts) {
    window->SortByColumn(c.column, c.order);
    Settle();
    EXPECT_EQ(ColumnTexts(window, 1), c.names) << c.column << " " << int(c.order);
    EXPECT_EQ(GridSelectedRows(window), c.selectedRows) << c.column << " " << int(c.order);
    EXPECT_EQ(SelectedNames(album), (QStringList{"k01.jpg", "k03.jpg"}));
    EXPECT_EQ(currentName(), "k03.jpg") << c.column << " " << int(c.order);
    EXPECT_EQ(window->GetPictureIndex(album->FindPictureByFileName(QStringLiteral("k03.jpg"))),
              int(c.names.indexOf("k03.jpg")));
  }

  // Sorted by the numbers, backwards: a new picture (no comment, 0) comes last, one with 40
  // between 50 and 33; the row numbers stay the album's.
  window->SortByColumn(2, Qt::DescendingOrder);
  Settle();
  MyPicture *added = album->AddPictureFile(WriteJpeg(QStringLiteral("k05.jpg")), true);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->sComment.isEmpty());
  MyPicture *forty = album->NewPictureFile(WriteJpeg(QStringLiteral("k06.jpg")), true, 0);
  ASSERT_NE(forty, nullptr);
  forty->sComment = QStringLiteral("40");
  album->AppendPicture(forty);
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1),
            (QStringList{"k02.jpg", "k00.jpg", "k06.jpg", "k03.jpg", "k01.jpg", "k04.jpg", "k05.jpg"}));
  EXPECT_EQ(RowHeaders(window), (QStringList{"3", "1", "7", "4", "2", "5", "6"}));
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{3, 4}));
  EXPECT_EQ(currentName(), "k03.jpg");

  // The current picture and another go: the rest keep their order and their selection.
  album->DeletePictures({album->FindPictureByFileName(QStringLiteral("k03.jpg")),
                         album->FindPictureByFileName(QStringLiteral("k00.jpg"))});
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"k02.jpg", "k06.jpg", "k01.jpg", "k04.jpg", "k05.jpg"}));
  EXPECT_EQ(RowHeaders(window), (QStringList{"2", "5", "1", "3", "4"}));
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{2}));
  EXPECT_EQ(SelectedNames(album), (QStringList{"k01.jpg"}));

  // The rows built again (a picture hidden) are sorted again by the numbers, not as texts.
  album->llAlbumFlags |= AlbumFlag::HideHidden;
  MyPicture *k02 = album->FindPictureByFileName(QStringLiteral("k02.jpg"));
  ASSERT_NE(k02, nullptr);
  k02->lStatus |= PictureStatus::Hidden;
  album->NotifyPictureChanged(k02);
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"k06.jpg", "k01.jpg", "k04.jpg", "k05.jpg"}));
}

TEST_F(ListWindow, NumberKeysAndTextTests) {
  struct Case {
    const char *text;
    double number;
    bool numeric;
  };
  const Case cases[] = {{"12", 12, true},     {"-3", -3, true},     {"", 0, false},   {"4.5 MB", 4.5, true},
                        {"abc", 0, false},    {" 7", 7, false},     {"-", 0, true},   {"1e3", 1, true}};
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(ListNumberKey(QString::fromLatin1(c.text)), c.number) << c.text;
    EXPECT_EQ(ListLooksNumeric(QString::fromLatin1(c.text)), c.numeric) << c.text;
  }
}

// --- selection shared with the thumbnail view ---

TEST_F(ListWindow, SelectionIsSharedBothWays) {
  CQuirvelView *thumbs = nullptr;
  CListPicView *window = OpenSortedBackwards(Numbered(QStringLiteral("s"), 4), {{"#", "%p#", 514}, {"Name", "%FN", 1}}, 1, &thumbs);
  ASSERT_NE(window, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  ASSERT_EQ(ColumnTexts(window, 1).first(), "s03.jpg");

  // Clicks into the grid: a row, then Ctrl on a row header adds one.
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(window, 0, 1));
  Settle();
  EXPECT_EQ(SelectedNames(album), (QStringList{"s03.jpg"}));
  QHeaderView *rows = window->Grid()->verticalHeader();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2));
  Settle();
  EXPECT_EQ(SelectedNames(album), (QStringList{"s01.jpg", "s03.jpg"}));
  EXPECT_EQ(SelectedPositions(thumbs), (QList<int>{1, 3}));
  EXPECT_EQ(PaintedSelection(thumbs), (QList<int>{1, 3}));
  // Ctrl on the header of a selected row takes it out of both.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(0) + rows->sectionSize(0) / 2));
  Settle();
  EXPECT_EQ(SelectedNames(album), (QStringList{"s01.jpg"}));
  EXPECT_EQ(PaintedSelection(thumbs), (QList<int>{1}));

  // A click in the thumbnail view shows in the grid.
  Click(thumbs, 0);
  Settle();
  EXPECT_EQ(SelectedNames(album), (QStringList{"s00.jpg"}));
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{3}));
  // The album's Select All (a command of the thumbnail view) selects every row.
  thumbs->setFocus();
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(thumbs, ids::ID_SELECT_ALL));
  Settle();
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{0, 1, 2, 3}));
  // The corner of the grid selects every row; Select only clears them all.
  window->SelectOnly(nullptr);
  Settle();
  EXPECT_TRUE(GridSelectedRows(window).isEmpty());
  EXPECT_TRUE(SelectedNames(album).isEmpty());
  window->Grid()->selectAll();
  Settle();
  EXPECT_EQ(SelectedNames(album).size(), 4);
}

// Opened over an album with selected and hidden pictures, the grid shows the selection of the rows
// it has and the status bar counts every selected picture; a click counts the selection it made.
TEST_F(ListWindow, SelectionAndSelectedCountRightFromOpeningAndAfterClicks) {
  CQuirvelView *thumbs = AlbumWith(Numbered(QStringLiteral("h"), 6));
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  album->llAlbumFlags |= AlbumFlag::HideHidden;
  for (int i = 0; i < 6; ++i) {
    MyPicture *p = album->GetPictureByIndex(i);
    if (i == 1 || i == 4) p->lStatus |= PictureStatus::Hidden;
    if (i == 1 || i == 3 || i == 5)
      p->nViewFlags |= 1u;
    else
      p->nViewFlags &= ~1u;
  }
  album->UpdateAllViews(nullptr, UpdateHint::General);
  Settle();
  auto status = [this] { return Frame()->StatusInfoLabel()->text(); };
  {
    // The first update alone, the status text it shows: the first row is current, not selected.
    CListPicView bare(*album);
    bare.OnInitialUpdate();
    EXPECT_TRUE(status().startsWith(QStringLiteral("1 of 4 - "))) << status().toStdString();
    EXPECT_TRUE(status().endsWith(QStringLiteral(" - 3 selected"))) << status().toStdString();
    EXPECT_EQ(GridSelectedRows(&bare), (QList<int>{2, 3}));
  }
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  // Opening changes no selection; the hidden h01 stays selected without a row.
  EXPECT_EQ(SelectedNames(album), (QStringList{"h01.jpg", "h03.jpg", "h05.jpg"}));
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{2, 3}));
  EXPECT_TRUE(status().endsWith(QStringLiteral(" - 3 selected"))) << status().toStdString();
  SetColumns(album, {{"#", "%p#", 514}, {"Name", "%FN", 1}});
  ASSERT_EQ(ColumnTexts(window, 1), (QStringList{"h00.jpg", "h02.jpg", "h03.jpg", "h05.jpg"}));
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{2, 3}));

  // A click on a row makes it current and the only selected row (the hidden h01 has no row to
  // leave); the status text counts the selection the click made, not the one before it.
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(window, 3, 1));
  EXPECT_EQ(SelectedNames(album), (QStringList{"h01.jpg", "h05.jpg"}));
  EXPECT_TRUE(status().startsWith(QStringLiteral("4 of 4 - "))) << status().toStdString();
  EXPECT_TRUE(status().endsWith(QStringLiteral(" - 2 selected"))) << status().toStdString();
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(window, 1, 1));
  EXPECT_TRUE(status().startsWith(QStringLiteral("2 of 4 - "))) << status().toStdString();
  EXPECT_TRUE(status().endsWith(QStringLiteral(" - 3 selected"))) << status().toStdString();
  Settle();
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{1, 3}));
  EXPECT_EQ(window->CurrentPosition(), 1);
  EXPECT_TRUE(status().endsWith(QStringLiteral(" - 3 selected"))) << status().toStdString();

  // Selected elsewhere while the rows are built again (pictures reordered): the grid follows.
  album->GetPictureByIndex(0)->nViewFlags |= 1u;
  album->UpdateAllViews(nullptr, UpdateHint::General);
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{0, 1, 3}));
}

// A window that opens on an album keeps exactly the selection the album had: a picture it added
// unseen would go with the next Delete. The album's other kind of window, opened the same way,
// keeps it too.
TEST_F(ListWindow, OpeningEitherKindOfWindowKeepsTheSelection) {
  CQuirvelView *thumbs = AlbumWith(Numbered(QStringLiteral("k"), 4));
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  auto status = [this] { return Frame()->StatusInfoLabel()->text(); };
  Click(thumbs, 2);
  Settle();
  ASSERT_EQ(SelectedNames(album), (QStringList{"k02.jpg"}));
  thumbs->setFocus();
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_LIST_THUMBNAIL_VIEW));
  Settle();
  auto *list = dynamic_cast<CListPicView *>(ActiveView());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SelectedNames(album), (QStringList{"k02.jpg"}));
  EXPECT_EQ(GridSelectedRows(list), (QList<int>{2}));
  EXPECT_TRUE(status().endsWith(QStringLiteral(" - 1 selected"))) << status().toStdString();
  // Delete takes the chosen picture only; the one now in its place is selected, as after any Delete.
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(list, ids::ID_DELETE));
  Settle();
  EXPECT_EQ(AlbumNames(album), (QStringList{"k00.jpg", "k01.jpg", "k03.jpg"}));
  EXPECT_EQ(SelectedNames(album), (QStringList{"k03.jpg"}));

  // A second thumbnail window of the album (Window > New Window) keeps the selection as well.
  thumbs->setFocus();
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_WINDOW_NEW));
  Settle();
  CQuirvelView *second = ActiveView();
  ASSERT_TRUE(second && second != thumbs && !dynamic_cast<CListPicView *>(second));
  EXPECT_EQ(SelectedNames(album), (QStringList{"k03.jpg"}));
  EXPECT_EQ(PaintedSelection(second), (QList<int>{2}));
  // With nothing selected, a thumbnail window that opens selects its first picture.
  album->ClearSelection();
  thumbs->setFocus();
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_WINDOW_NEW));
  Settle();
  EXPECT_EQ(SelectedNames(album), (QStringList{"k00.jpg"}));
}

TEST_F(ListWindow, DoubleClickOnAReadOnlyCellShowsThePicture) {
  QStringList shown;
  ScopedHook<CQuirvelView::FullScreenStarter> starter(
      CQuirvelView::SetFullScreenStarter, [&](CQuirvelView &view, MyPicture *first, bool) {
        shown << QStringLiteral("%1:%2").arg(dynamic_cast<CListPicView *>(&view) ? "list" : "thumbs", first->getShortFileName());
        return false;
      });
  CQuirvelView *thumbs = nullptr;
  CListPicView *window = OpenSortedBackwards(Numbered(QStringLiteral("d"), 3),
                                            {{"Name", "%FN", 1}, {"Name", "%FN", 1}, {"Comment", "%FC", 0x10, "%FC"}}, 1, &thumbs);
  ASSERT_NE(window, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  // A single click into the current read-only cell does nothing of the kind.
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(window, 1, 1));
  QTest::mouseClick(window->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(window, 1, 1));
  Settle();
  EXPECT_TRUE(shown.isEmpty());
  QTest::mouseDClick(window->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(window, 1, 1));
  Settle();
  EXPECT_EQ(shown, (QStringList{"list:d01.jpg"}));
  EXPECT_EQ(SelectedNames(album), (QStringList{"d01.jpg"}));
  // Enter on a read-only cell shows it too; on an editable one it edits.
  window->Grid()->setCurrentIndex(window->Proxy()->index(0, 1));
  QTest::keyClick(window->Grid(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(shown.last(), "list:d02.jpg");
  window->Grid()->setCurrentIndex(window->Proxy()->index(0, 2));
  QTest::keyClick(window->Grid(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(shown.size(), 2);
  EXPECT_NE(window->Grid()->findChild<QLineEdit *>(), nullptr);
}

// --- the album changing under the window ---

TEST_F(ListWindow, PicturesRemovedAddedAndHiddenWhileOpen) {
  CQuirvelView *thumbs = nullptr;
  CListPicView *window = OpenSortedBackwards(Numbered(QStringLiteral("r"), 4), {{"#", "%p#", 514}, {"Name", "%FN", 1}}, 1, &thumbs);
  ASSERT_NE(window, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"r03.jpg", "r02.jpg", "r01.jpg", "r00.jpg"}));

  // Two pictures go (a script, another window): their rows go, the others keep their texts.
  album->DeletePictures({album->GetPictureByIndex(1), album->GetPictureByIndex(3)});
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"r02.jpg", "r00.jpg"}));
  EXPECT_EQ(window->GetPictureCount(), 2);

  // A new file becomes a row.
  const QString path = WriteJpeg(QStringLiteral("new.jpg"));
  ASSERT_NE(album->AddPictureFile(path, true), nullptr);
  Settle();
  EXPECT_EQ(window->Proxy()->rowCount(), 3);
  EXPECT_TRUE(ColumnTexts(window, 1).contains("new.jpg"));

  // Hidden while the album hides hidden pictures: the row goes; shown again, it comes back.
  album->llAlbumFlags |= AlbumFlag::HideHidden;
  album->UpdateAllViews(nullptr, UpdateHint::General);
  Settle();
  MyPicture *r2 = album->FindPictureByFileName(QStringLiteral("r02.jpg"));
  ASSERT_NE(r2, nullptr);
  r2->lStatus |= PictureStatus::Hidden;
  album->NotifyPictureChanged(r2);
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"r00.jpg", "new.jpg"}));
  r2->lStatus &= ~PictureStatus::Hidden;
  album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, r2);
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"r00.jpg", "r02.jpg", "new.jpg"}));

  // A renamed picture's cells follow.
  r2->sComment = QStringLiteral("x");
  r2->setFilePath(Folder() + QStringLiteral("/renamed.jpg"));
  album->NotifyPictureChanged(r2);
  Settle();
  EXPECT_EQ(ColumnTexts(window, 1), (QStringList{"r00.jpg", "renamed.jpg", "new.jpg"}));
}

// The rows, and the selection a window takes as it opens, follow each kind of change of the album's
// list, with and without hidden pictures left out, in a window open all along and in one opened
// after the change (all pictures, and only the find results).
TEST_F(ListWindow, RowsAndSelectionFollowEveryChangeOfTheAlbumOrder) {
  CQuirvelView *thumbs = AlbumWith(Numbered(QStringLiteral("o"), 6));
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < 6; ++i) {
    MyPicture *p = album->GetPictureByIndex(i);
    if (i % 3 == 1) p->lStatus |= PictureStatus::Hidden;
    if (i % 2 == 0) p->lStatus |= PictureStatus::FindMatch;
    p->nViewFlags = i == 1 || i == 2 || i == 5 ? 1u : 0u;
  }
  int added = 0;
  auto fresh = [&](bool selected, bool hidden) {
    auto *p = new MyPicture;
    p->setFilePath(QStringLiteral("/nowhere/n%1.jpg").arg(added++));
    p->SetKind(PictureKind::Jpeg);
    if (selected) p->nViewFlags |= 1u;
    if (hidden) p->lStatus |= PictureStatus::Hidden | PictureStatus::FindMatch;
    return p;
  };
  const struct {
    const char *what;
    std::function<void()> change;
  } changes[] = {
      {"a selected picture appended", [&] { album->AppendPicture(fresh(true, false)); }},
      {"a hidden selected picture appended", [&] { album->AppendPicture(fresh(true, true)); }},
      {"moved to the front", [&] { album->InsertPicture(album->GetLastPicture(), album->pFirstPicture, false); }},
      {"sorted backwards", [&] { album->SortPictures(SortCommand::ByFileName, false); }},
      {"two deleted", [&] { album->DeletePictures({album->GetPictureByIndex(1), album->GetPictureByIndex(4)}); }},
      {"the first appended again", [&] { album->AppendPicture(album->pFirstPicture); }},
      {"one shown, one hidden", [&] {
         MyPicture *a = album->GetPictureByIndex(0), *b = album->GetPictureByIndex(2);
         a->lStatus ^= PictureStatus::Hidden;
         b->lStatus ^= PictureStatus::Hidden;
         album->NotifyPictureChanged(a);
         album->NotifyPictureChanged(b);
       }},
      {"sorted forwards", [&] { album->SortPictures(SortCommand::ByFileName, true); }},
  };
  struct Rows {
    std::vector<PictureId> ids;
    std::vector<int> selectedRows;
    long long selected = 0;
  };
  auto expected = [album](bool findResult) {
    Rows rows;
    const bool hide = album->llAlbumFlags & AlbumFlag::HideHidden;
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) {
      if (p->IsSelected()) ++rows.selected;
      if ((hide && (p->lStatus & PictureStatus::Hidden)) || (findResult && !(p->lStatus & PictureStatus::FindMatch)))
        continue;
      if (p->IsSelected()) rows.selectedRows.push_back(int(rows.ids.size()));
      rows.ids.push_back(p->Id());
    }
    return rows;
  };
  auto modelRows = [](const CListPicModel &model) {
    std::vector<PictureId> ids;
    for (int row = 0; row < model.rowCount(); ++row) ids.push_back(model.IdAt(row));
    return ids;
  };
  for (const bool hide : {false, true}) {
    album->llAlbumFlags = hide ? album->llAlbumFlags | AlbumFlag::HideHidden : album->llAlbumFlags & ~AlbumFlag::HideHidden;
    album->UpdateAllViews(nullptr, UpdateHint::General);
    Settle();
    for (const auto &c : changes) {
      const std::string what = std::string(c.what) + (hide ? " (hidden left out)" : "");
      c.change();
      Settle();
      // The window open all along.
      const Rows all = expected(false);
      EXPECT_EQ(modelRows(*window->Model()), all.ids) << what;
      QList<int> selectedRows;
      for (int source : all.selectedRows) selectedRows << window->Proxy()->RowOfSource(source);
      EXPECT_EQ(GridSelectedRows(window), selectedRows) << what;
      // Rows collected now, as a window opening does.
      for (const bool findResult : {false, true}) {
        CListPicModel model(album, window);
        model.SetFindResult(findResult);
        model.Rebuild();
        const Rows want = expected(findResult);
        EXPECT_EQ(modelRows(model), want.ids) << what << (findResult ? " (find results)" : "");
        EXPECT_EQ(model.SelectedRowsAtCollect(), want.selectedRows) << what;
        EXPECT_EQ(model.SelectedCountAtCollect(), want.selected) << what;
      }
    }
  }
}

TEST_F(ListWindow, OnlyTheRowsOnTheScreenAreExpanded) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("first.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  for (int i = 0; i < 3000; ++i) {
    auto *p = new MyPicture;
    p->setFilePath(QStringLiteral("/nowhere/many%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    p->SetKind(PictureKind::Jpeg);
    album->AppendPicture(p);
  }
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"#", "%p#", 514}, {"Name", "%FN", 1}, {"Comment", "%FC", 0}});
  window->Grid()->scrollToBottom();
  Settle();
  window->Grid()->viewport()->repaint();
  EXPECT_EQ(window->Proxy()->rowCount(), 3001);
  // The first and last pages and the rows the header measures, far from all 3001 rows.
  EXPECT_LT(window->Model()->ExpandedCells(), 3 * 600);
  EXPECT_EQ(window->Proxy()->index(3000, 1).data().toString(), "many02999.jpg");
}

// --- printing ---

QString RunTool(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000)) return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(ListWindow, PrintsTheGridToPdfPageAfterPage) {
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  QUIRVEL_REQUIRE_TOOL(!pdftotext.isEmpty() && !pdfinfo.isEmpty(), "pdftotext and pdfinfo (poppler-utils)");
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("alpha.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  album->sAlbumTitle = QStringLiteral("Holiday");
  album->sAlbumComment = QStringLiteral("Coast");
  for (int i = 0; i < 150; ++i) {
    auto *p = new MyPicture;
    p->setFilePath(QStringLiteral("/nowhere/row%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    p->SetKind(PictureKind::Jpeg);
    p->sComment = QStringLiteral("note %1").arg(i);
    album->AppendPicture(p);
  }
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"#", "%p#", 514}, {"Name", "%FN", 1}, {"Comment", "%FC", 0}});
  window->SortByColumn(1, Qt::DescendingOrder);  // printed as shown
  theApp.settings().strPrintTitleDS = QStringLiteral("%AN - %AC");
  theApp.settings().strPrintPageNumDS = QStringLiteral("Page %PC/%PN");

  const QString pdf = QDir(pictures.path()).filePath(QStringLiteral("grid.pdf"));
  DialogAnswer answer([&](QDialog &dialog) {
    auto *print = qobject_cast<QPrintDialog *>(&dialog);
    if (!print) return int(QDialog::Rejected);
    print->printer()->setOutputFormat(QPrinter::PdfFormat);
    print->printer()->setOutputFileName(pdf);
    print->printer()->setPageSize(QPageSize(QPageSize::A5));
    return int(QDialog::Accepted);
  });
  window->setFocus();
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(window, ids::ID_PRINT_ALBUM));
  EXPECT_EQ(answer.count, 1);
  ASSERT_TRUE(QFileInfo::exists(pdf));

  const QString info = RunTool(pdfinfo, {pdf});
  const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
  const int pages = pagesLine.match(info).captured(1).toInt();
  // 151 rows of one text line on A5 pages: several pages, each with the titles and a footer.
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 12);
  const QString first = RunTool(pdftotext, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                            QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(first.contains("Holiday - Coast")) << first.left(400).toStdString();
  EXPECT_TRUE(first.contains("Comment"));
  EXPECT_TRUE(first.contains(QStringLiteral("Page 1/%1").arg(pages)));
  // Sorted backwards: the first page starts with the last rows of the album.
  EXPECT_TRUE(first.contains("row149.jpg"));
  EXPECT_FALSE(first.contains("alpha.jpg"));
  const QString last = RunTool(pdftotext, {QStringLiteral("-f"), QString::number(pages), QStringLiteral("-l"),
                                           QString::number(pages), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(last.contains("alpha.jpg"));
  EXPECT_TRUE(last.contains("Name"));
  EXPECT_TRUE(last.contains(QStringLiteral("Page %1/%1").arg(pages)));

  // Cancelled, nothing is printed; the preview is not offered without the preview dialog.
  QFile::remove(pdf);
  DialogAnswer cancel([](QDialog &) { return int(QDialog::Rejected); });
  CommandRouter::Instance().ExecuteFrom(window, ids::ID_PRINT_ALBUM);
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(ListWindow, PrintedColumnsTooWideGoOnFurtherPages) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("wide.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  thumbs->GetPictureAt(0)->sComment = QString(60, QLatin1Char('w'));
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"#", "%p#", 514}, {"A", "%FC", 0}, {"B", "%FC", 0}, {"C", "%FC", 0}, {"D", "%FC", 0}});
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QDir(pictures.path()).filePath(QStringLiteral("wide.pdf")));
  printer.setPageSize(QPageSize(QPageSize::A6));
  CListGridPages pages(*window->Model(), *window->Proxy(), window);
  // Each wide column is cut to half a page: two to a page, the first column on each.
  const int count = pages.PageCount(printer);
  EXPECT_GE(count, 2);
  EXPECT_TRUE(pages.Print(printer));
  // A page size no printer has (tiny) still lays out one row a page, never divides by nothing.
  printer.setPageSize(QPageSize(QSizeF(5, 5), QPageSize::Millimeter));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  EXPECT_GE(pages.PageCount(printer), 1);
  EXPECT_TRUE(pages.Print(printer));
}

// --- what a user sees ---

TEST_F(ListWindow, ScreenshotAndCopy) {
  CQuirvelView *thumbs = AlbumWith({QStringLiteral("harbour.jpg"), QStringLiteral("bridge.jpg"), QStringLiteral("market.jpg")});
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  FieldDef *place = album->AppendCustomField(QStringLiteral("Place"), kFieldText);
  ASSERT_NE(place, nullptr);
  CListPicView *window = OpenList(thumbs);
  ASSERT_NE(window, nullptr);
  SetColumns(album, {{"#", "%p#", 514}, {"Name", "%FN", 1}, {"Size", "%PS", 0}, {"Place", "%C1", 0x10, "%C1"}});
  window->Proxy()->setData(window->Proxy()->index(1, 3), QStringLiteral("Porto"));
  album->ClearSelection();
  window->GetPictureAt(0)->nViewFlags |= 1;
  window->GetPictureAt(1)->nViewFlags |= 1;
  window->Redraw();
  Settle();
  EXPECT_EQ(GridSelectedRows(window), (QList<int>{0, 1}));
  // Copy puts the selected rows as text on the clipboard.
  ASSERT_TRUE(CommandRouter::Instance().ExecuteFrom(window, ids::ID_EDIT_COPY));
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.startsWith("1\tharbour.jpg\t")) << copied.toStdString();
  EXPECT_TRUE(copied.contains("2\tbridge.jpg\t64x48")) << copied.toStdString();
  EXPECT_TRUE(copied.contains("\tPorto\n"));

  Frame()->resize(900, 600);
  Settle();
  const QImage shot = Frame()->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("list-window.png"))));
}

}  // namespace
