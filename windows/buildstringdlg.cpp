// The Build display string dialog and the builder the program installs for the other dialogs.
#include "windows/buildstringdlg.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/docview.h"
#include "core/fielddef.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/rename_ids.h"
#include "windows/ctrlid.h"

namespace {

// The key shared by RestorePlacement in OnInitDialog and SavePlacement in done; both must use the
// same one for the dialog to find its placement again.
const QString kPlacementName = QStringLiteral("BuildDisplayString");

// The code table of the language: strings 401 to 499, "description|Lcc".
constexpr int kFirstCodeText = 401;
// Inclusive. Ids in the range whose text does not have the expected form are skipped by FillLists.
constexpr int kLastCodeText = 499;
// Custom fields whose id has a character after "%C".
constexpr int kCustomFieldIds = 62;

// Ten digits, then 26 capitals, then 26 small letters: 9 gives '9', 10 gives 'A', 35 gives 'Z', 36
// gives 'a' and 61 gives 'z'. The id must be from 0 to 61; FillLists leaves out larger ones.
QChar CustomFieldChar(int id) {
  if (id < 10) return QChar(u'0' + id);
  if (id < 36) return QChar(u'A' + (id - 10));
  return QChar(u'a' + (id - 36));
}

// Packs a code into the single int a list item carries: 'C' and 'A' give 67 * 256 + 65 = 17217.
// The second character must be below 256, or CodeText could not separate the two again. The value
// 0 is kept for the separator line.
int CodeData(QChar first, QChar second) { return int(first.unicode()) * 256 + int(second.unicode()); }

// One-character codes ("%|", "%%") have 0 as their second character.
QString CodeText(int data) {
  // Undoes CodeData: 17217 / 256 is 67 and the remainder 65, which gives "%CA". For '|' the value
  // is 31744 with remainder 0, so only "%|" comes out.
  if (data == 0) return QString();
  QString code = QStringLiteral("%") + QChar(char16_t(data / 256));
  if (data % 256) code += QChar(char16_t(data % 256));
  return code;
}

// Constructing the item with the list as its parent appends it and makes the list its owner, so
// callers need not delete it.
QListWidgetItem *AddItem(QListWidget *list, const QString &text, int data) {
  auto *item = new QListWidgetItem(text, list);
  item->setData(Qt::UserRole, data);
  return item;
}

// The link between code that knows only the DisplayStringBuilder interface and this dialog. It has
// no state of its own; each Run creates a dialog on the stack.
class Builder : public DisplayStringBuilder {
 public:
  CView *AlbumView(CQuirvelDoc *album) override { return album ? album->GetAlbumView() : nullptr; }
  MyPicture *CurrentPicture(CView *view) override { return view ? view->GetCurrentPicture() : nullptr; }
  bool Run(QWidget *parent, CView *view, CQuirvelDoc *album, MyPicture *picture, QString &text) override {
    CBuildDisplayStringDlg dialog(parent, view, album, picture);
    // Must be set before DoModal, because OnInitDialog copies it into the template box. The dialog
    // changes this member on every Test, so the caller's text is overwritten only after OK.
    dialog.m_strDisplayString = text;
    if (dialog.DoModal() != QDialog::Accepted) return false;
    text = dialog.m_strDisplayString;
    return true;
  }
};

}  // namespace

CBuildDisplayStringDlg::CBuildDisplayStringDlg(QWidget *parent, CView *view, CQuirvelDoc *album, MyPicture *picture)
    : CMyDialog(ids::IDD_BUILD_DISPLAY_STRING, parent),
      m_pView(view),
      m_viewWidget(view ? view->GetWidget() : nullptr),
      m_pAlbum(album),
      m_pPicture(picture) {
  setWindowTitle(theApp.LoadString(ids::IDD_BUILD_DISPLAY_STRING));
  setSizeGripEnabled(true);
  m_code = WithCtrlId(new QLabel(this), ids::IDC_BDS_CODE);
  m_code->setMinimumWidth(40);
  m_template = WithCtrlId(new QLineEdit(this), ids::IDC_BDS_TEMPLATE);
  m_result = WithCtrlId(new QPlainTextEdit(this), ids::IDC_BDS_RESULT);
  m_result->setReadOnly(true);
  m_result->setMinimumHeight(60);
  // Both arrays follow the order of the List enum, since one index picks the id, the title and the
  // m_lists entry. In a label "&&" shows as a single ampersand.
  const int listIds[ListCount] = {ids::IDC_BDS_ALBUM, ids::IDC_BDS_FILENAME, ids::IDC_BDS_PICTURE, ids::IDC_BDS_MISC};
  const QString titles[ListCount] = {tr("Album:"), tr("Picture &Filename:"), tr("&Picture:"),
                                     tr("&Custom fields && misc.:")};
  auto *lists = new QGridLayout;
  for (int i = 0; i < ListCount; ++i) {
    m_lists[i] = WithCtrlId(new QListWidget(this), listIds[i]);
    m_lists[i]->setMinimumSize(150, 160);
    auto *label = new QLabel(titles[i], this);
    label->setBuddy(m_lists[i]);
    lists->addWidget(label, 0, i);
    lists->addWidget(m_lists[i], 1, i);
    // Copied for the lambda, so that each list reports its own position and not the loop's final
    // value.
    const List which = List(i);
    connect(m_lists[i], &QListWidget::itemSelectionChanged, this, [this, which] { OnSelectionChanged(which); });
    // The double click has already selected the item, so OnAdd finds it through the selection.
    connect(m_lists[i], &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
  }
  lists->setRowStretch(1, 1);
  auto *templateLabel = new QLabel(tr("&Display string:"), this);
  templateLabel->setBuddy(m_template);
  auto *add = WithCtrlId(new QPushButton(tr("&Add"), this), ids::IDC_BDS_ADD);
  auto *test = WithCtrlId(new QPushButton(tr("&Test"), this), ids::IDC_BDS_TEST);
  auto *ok = WithCtrlId(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setDefault(true);
  // Otherwise Add and Test would take over Enter from OK while they have the focus.
  add->setAutoDefault(false);
  test->setAutoDefault(false);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  auto *codeRow = new QHBoxLayout;
  codeRow->addWidget(add);
  codeRow->addWidget(m_code);
  codeRow->addStretch();
  auto *templateRow = new QHBoxLayout;
  templateRow->addWidget(templateLabel);
  templateRow->addWidget(m_template, 1);
  templateRow->addWidget(test);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(lists, 3);
  layout->addLayout(codeRow);
  layout->addLayout(templateRow);
  layout->addWidget(m_result, 1);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(test, &QPushButton::clicked, this, [this] { OnTest(); });
}

CBuildDisplayStringDlg::~CBuildDisplayStringDlg() = default;

// m_pView is a plain pointer that does not notice the view's end, so the tracked widget vouches
// for it. A view without a widget is treated as no view.
CView *CBuildDisplayStringDlg::View() const { return m_viewWidget ? m_pView : nullptr; }

// The custom fields of the album come first in the last list, then a separator if there was at
// least one, then the codes from the language's texts.
void CBuildDisplayStringDlg::FillLists() {
  QListWidget *misc = m_lists[MiscList];
  bool anyField = false;
  if (CQuirvelDoc *album = m_pAlbum.data()) {
    for (const FieldDef &field : album->listCustomFields) {
      if (field.nKeyID >= kCustomFieldIds) continue;
      AddItem(misc, field.sName, CodeData(QLatin1Char('C'), CustomFieldChar(field.nKeyID)));
      anyField = true;
    }
  }
  if (anyField) AddItem(misc, theApp.LoadString(ids::IDS_BDS_SEPARATOR), 0);
  for (int id = kFirstCodeText; id <= kLastCodeText; ++id) {
    const QString text = theApp.LoadString(id);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    // At least one code character must follow the list letter. "Name|Fe" has its bar at 4 and
    // length 7, so it goes to the file name list as "%e"; "Name|F" is skipped.
    if (bar < 0 || bar + 2 >= text.size()) continue;
    const QString description = text.left(bar);
    const int data = CodeData(text[bar + 2], bar + 3 < text.size() ? text[bar + 3] : QChar());
    switch (text[bar + 1].unicode()) {
      case u'A': AddItem(m_lists[AlbumList], description, data); break;
      case u'F': AddItem(m_lists[FileNameList], description, data); break;
      case u'P': AddItem(m_lists[PictureList], description, data); break;
      case u'M': AddItem(misc, description, data); break;
      default: break;
    }
  }
}

bool CBuildDisplayStringDlg::OnInitDialog() {
  FillLists();
  m_template->setText(m_strDisplayString);
  // Shows the expansion of the caller's string as soon as the dialog opens.
  OnTest();
  CMyDialog::OnInitDialog();
  RestorePlacement(kPlacementName);
  return true;
}

// QDialog ends through done for acceptance and rejection alike, so the placement is kept after
// Cancel too.
void CBuildDisplayStringDlg::done(int result) {
  SavePlacement(kPlacementName);
  CMyDialog::done(result);
}

// Keeps at most one selection across the four lists, so that the code shown in the label is the
// one OnAdd inserts.
void CBuildDisplayStringDlg::OnSelectionChanged(List list) {
  QListWidget *chosen = m_lists[list];
  if (chosen->selectedItems().isEmpty()) return;  // the echo of clearing it from another list
  for (int i = 0; i < ListCount; ++i) {
    if (i == list) continue;
    // Holds back the other list's own signals while it is cleared, so this method is not entered
    // again for it.
    const QSignalBlocker quiet(m_lists[i]);
    m_lists[i]->clearSelection();
    m_lists[i]->setCurrentItem(nullptr);
  }
  // The selection was checked above, so first() has an item. The separator's 0 gives an empty
  // label.
  m_code->setText(CodeText(chosen->selectedItems().first()->data(Qt::UserRole).toInt()));
}

void CBuildDisplayStringDlg::OnAdd() {
  for (QListWidget *list : m_lists) {
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty()) continue;
    const int data = selected.first()->data(Qt::UserRole).toInt();
    // The separator can be selected but stands for no code, so the template stays unchanged.
    if (data == 0) return;
    m_template->insert(CodeText(data));  // replaces the selection at the caret, undoably
    // Returns the focus from the list or button, so that typing continues right after the inserted
    // code.
    m_template->setFocus();
    return;
  }
}

// The view and the album are passed as null once they are gone, so the test never uses a stale
// pointer to either. The template is also copied to m_strDisplayString, which reaches the caller
// only after OK.
void CBuildDisplayStringDlg::OnTest() {
  m_strDisplayString = m_template->text();
  CQuirvelDoc *album = m_pAlbum.data();
  MyPicture *picture = m_pPicture.get();
  ExpandDisplayString(View(), album, picture, m_strDisplayString, m_strTestResult);
  m_result->setPlainText(m_strTestResult);
}

void CBuildDisplayStringDlg::OnOK() {
  // Read again because the template may have been edited since the last Test.
  m_strDisplayString = m_template->text();
  CMyDialog::OnOK();
}

// The builder is handed over by pointer, so it is static and stays valid after this function
// returns. A second call installs the same object again.
void InstallDisplayStringBuilder() {
  static Builder builder;
  SetDisplayStringBuilder(&builder);
}
