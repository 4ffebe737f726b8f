// The Find dialog.
#include "windows/finddlg.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "windows/controls/fieldeditor.h"
#include "windows/controls/historycombo.h"
#include "windows/ctrlid.h"
#include "windows/findsettings.h"

namespace {

// Lets the user choose what to search for and how to show the result; the search itself is not run
// here. The constructor creates the controls, OnInitDialog fills them from m_settings and from the
// album's keywords and custom fields, and OnOK writes the choices back to both. EnableForKind
// keeps just the inputs of the chosen kind usable. Entry n of m_values belongs to line n of the
// field list, an order that filling, editing and OnOK rely on. While a field editor is open, OK
// and Cancel act on the editor and leave the dialog open.
const QString kPlacementName = QStringLiteral("Find");

}  // namespace

QString CFindDlg::HistorySection() { return QStringLiteral("Find"); }

CFindDlg::CFindDlg(CQuirvelDoc *album, FindSettings &settings, bool findResultWindow, QWidget *parent)
    : CMyDialog(ids::IDD_FIND, parent), m_pAlbum(album), m_settings(settings), m_bFindResultWindow(findResultWindow) {
  setWindowTitle(theApp.LoadString(ids::IDD_FIND));
  setSizeGripEnabled(true);
  BuildControls();
}

CFindDlg::~CFindDlg() = default;

void CFindDlg::BuildControls() {
  m_pKinds = new QButtonGroup(this);
  // The FindField value serves both as control id and as group id, so checkedId() gives the search
  // kind that goes into nField without a translation.
  const auto kind = [this](const QString &text, int id) {
    auto *button = WithCtrlId(new QRadioButton(text, this), id);
    m_pKinds->addButton(button, id);
    return button;
  };
  QRadioButton *byName = kind(tr("File &name"), FindField::FileName);
  QRadioButton *byComment = kind(tr("&Comment"), FindField::Comment);
  QRadioButton *byKeyword = kind(tr("&Keyword"), FindField::Keyword);
  QRadioButton *byField = kind(tr("Custom fields"), FindField::CustomField);
  QRadioButton *byAnimation = kind(tr("An&imation / Multipage file"), FindField::Animation);
  QRadioButton *byAdvanced = kind(tr("Ad&vanced"), FindField::Advanced);
  // idClicked comes from user clicks, not from setChecked, which is why OnInitDialog has to call
  // EnableForKind itself.
  connect(m_pKinds, &QButtonGroup::idClicked, this, [this](int id) { EnableForKind(id); });

  m_pFileName = WithCtrlId(new CHistoryCombo(this), ids::IDC_FIND_FILENAME);
  m_pComment = WithCtrlId(new CHistoryCombo(this), ids::IDC_FIND_COMMENT);
  m_pExpression = WithCtrlId(new CHistoryCombo(this), ids::IDC_FIND_EXPRESSION);
  for (CHistoryCombo *box : {m_pFileName, m_pComment, m_pExpression})
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_pBuild = WithCtrlId(new QPushButton(tr("Build..."), this), ids::IDC_FIND_BUILD);
  connect(m_pBuild, &QPushButton::clicked, this, [this] { OnBuild(); });
  m_pMatchCase = WithCtrlId(new QCheckBox(tr("&Match case"), this), ids::IDC_FIND_MATCH_CASE);

  m_pKeywords = WithCtrlId(new QListWidget(this), ids::IDC_FIND_KEYWORDS);
  m_pKeywords->setSelectionMode(QAbstractItemView::MultiSelection);
  // A group of their own makes And and Or exclude each other without affecting the radio buttons
  // for the search kind, which have the same parent.
  auto *logic = new QButtonGroup(this);
  m_pAnd = WithCtrlId(new QRadioButton(tr("An&d"), this), ids::IDC_FIND_AND);
  m_pOr = WithCtrlId(new QRadioButton(tr("O&r"), this), ids::IDC_FIND_OR);
  logic->addButton(m_pAnd);
  logic->addButton(m_pOr);
  m_pOnly = WithCtrlId(new QCheckBox(tr("&Only"), this), ids::IDC_FIND_ONLY);
  connect(m_pOnly, &QCheckBox::clicked, this, [this] { OnOnly(); });

  m_pFields = WithCtrlId(new QListWidget(this), ids::IDC_FIND_FIELDS);
  m_pFields->setSelectionMode(QAbstractItemView::SingleSelection);
  // The editors get the address of m_values, so the container is cleared and refilled in place for
  // each initialisation.
  m_pEditors = new CFieldEditors(m_pFields, &m_values, this);
  m_pEditors->SetAlbum(m_pAlbum);
  // An editor's commit is the dialog's OK, which takes the value and keeps the dialog open.
  connect(m_pEditors, &CFieldEditors::commitRequested, this, [this] { OnOK(); });
  connect(m_pFields, &QListWidget::itemClicked, this, [this] { OnFieldLineChosen(); });

  m_pModes = new QButtonGroup(this);
  // Unlike the kinds, a mode has two numbers: the control id, by which FindControl finds the
  // button, and the FindResult value, which checkedId() returns for the settings.
  const auto mode = [this](const QString &text, int id, int value) {
    auto *button = WithCtrlId(new QRadioButton(text, this), id);
    m_pModes->addButton(button, value);
    return button;
  };
  QRadioButton *modeFirst = mode(tr("Select only &first match"), ids::IDC_FIND_MODE_FIRST, FindResult::SelectFirst);
  QRadioButton *modeAll = mode(tr("Select &all matching pictures"), ids::IDC_FIND_MODE_ALL, FindResult::SelectAll);
  QRadioButton *modeWindow = mode(tr("Open new &window"), ids::IDC_FIND_MODE_WINDOW, FindResult::NewWindow);
  QRadioButton *modeList = mode(tr("Open new &list window"), ids::IDC_FIND_MODE_LIST, FindResult::NewListWindow);

  auto *ok = WithCtrlId(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setDefault(true);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON);

  // What to search, each kind with its own value beside it.
  auto *what = new QGroupBox(tr("Search in"), this);
  // Adding controls to this grid makes the group box their parent, although they were created as
  // children of the dialog.
  auto *grid = new QGridLayout(what);
  grid->addWidget(byName, 0, 0);
  grid->addWidget(m_pFileName, 0, 1, 1, 3);
  grid->addWidget(byComment, 1, 0);
  grid->addWidget(m_pComment, 1, 1, 1, 3);
  grid->addWidget(byKeyword, 2, 0, Qt::AlignTop);
  // The list spans three rows so that And, Or and Only fit beside it.
  grid->addWidget(m_pKeywords, 2, 1, 3, 1);
  grid->addWidget(m_pAnd, 2, 2);
  grid->addWidget(m_pOr, 3, 2);
  grid->addWidget(m_pOnly, 4, 2, Qt::AlignTop);
  grid->addWidget(byField, 5, 0, Qt::AlignTop);
  grid->addWidget(m_pFields, 5, 1, 1, 3);
  grid->addWidget(byAnimation, 6, 0, 1, 4);
  grid->addWidget(byAdvanced, 7, 0);
  grid->addWidget(m_pExpression, 7, 1, 1, 2);
  grid->addWidget(m_pBuild, 7, 3);
  grid->addWidget(m_pMatchCase, 8, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  grid->setRowStretch(5, 1);

  auto *results = new QGroupBox(tr("Result"), this);
  auto *modes = new QVBoxLayout(results);
  for (QRadioButton *b : {modeFirst, modeAll, modeWindow, modeList}) modes->addWidget(b);
  modes->addStretch();

  auto *buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  buttons->addStretch();
  auto *side = new QVBoxLayout;
  side->addLayout(buttons);
  side->addWidget(results);

  auto *layout = new QHBoxLayout(this);
  layout->addWidget(what, 1);
  layout->addLayout(side);
}

bool CFindDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  const QString section = HistorySection();
  m_pFileName->LoadHistory(section, QStringLiteral("Name"), false);
  m_pComment->LoadHistory(section, QStringLiteral("Comment"), false);
  m_pExpression->LoadHistory(section, QStringLiteral("Expression"), false);
  // The texts are set after the histories are loaded, so that the settings decide what the boxes
  // show.
  m_pFileName->setEditText(m_settings.strFileName);
  m_pComment->setEditText(m_settings.strComment);
  m_pExpression->setEditText(m_settings.strExpression);
  // A kind of 0 starts as a file name search. A number without a radio button falls back to the
  // same kind, because the button is dereferenced further down.
  int field = m_settings.nField == 0 ? FindField::FileName : m_settings.nField;
  if (!m_pKinds->button(field)) field = FindField::FileName;
  // A dialog opened for a find result window may not open another window, so both of those modes
  // are disabled.
  if (m_bFindResultWindow) {
    for (int id : {ids::IDC_FIND_MODE_WINDOW, ids::IDC_FIND_MODE_LIST})
      if (QWidget *w = FindControl(this, id)) w->setEnabled(false);
  }
  m_pMatchCase->setChecked(m_settings.bMatchCase);
  int mode = m_settings.nResultMode;
  // A stored mode that is unknown or has just been disabled becomes SelectAll. The comparison
  // relies on both window modes having values from NewWindow upwards and the two selecting modes
  // lying below it.
  if (!m_pModes->button(mode) || (m_bFindResultWindow && mode >= FindResult::NewWindow)) mode = FindResult::SelectAll;
  m_pModes->button(mode)->setChecked(true);

  m_pKeywords->clear();
  if (m_pAlbum)
    for (const FieldDef &k : m_pAlbum->listKeywords) {
      // Passing the list to the constructor inserts the item at once; setSelected has no effect on
      // an item that is not yet in a list.
      auto *item = new QListWidgetItem(k.sName, m_pKeywords);
      // OnOK finds the keyword again by this id, not by its name or line.
      item->setData(Qt::UserRole, int(k.nKeyID));
      item->setSelected(k.bSelected != 0);
    }
  (m_settings.bAllKeywords ? m_pAnd : m_pOr)->setChecked(true);
  // setChecked does not emit clicked, so OnOnly does not run here. EnableForKind below keeps Or
  // disabled when Only is set.
  m_pOnly->setChecked(m_settings.bOnlyKeywords);

  m_values.clear();
  m_pFields->clear();
  if (m_pAlbum) {
    for (const FieldDef &f : m_pAlbum->listCustomFields) {
      // Every entry has its field's type, so that the value edited is compared by that type.
      CustomFieldValue value(f.nType, f.nKeyID);
      // The previous search value is taken over only if both id and type agree. If the field now
      // has another type, its line is still made current below, but with a fresh value.
      if (f.nKeyID == m_settings.cfValue.nFieldID && m_settings.cfValue.nType == f.nType) {
        value.sText = m_settings.cfValue.sText;
        value.lTime = m_settings.cfValue.lTime;
      }
      m_values << value;
    }
    int line = 0;
    for (const FieldDef &f : m_pAlbum->listCustomFields) {
      auto *item = new QListWidgetItem(f.sName + QStringLiteral(" :\t") + m_pEditors->DisplayText(m_values[line]),
                                       m_pFields);
      // Id and type are packed into one number, which OnFieldLineChosen reads back to open the
      // editor.
      item->setData(kFieldLineRole, PackFieldLine(f.nKeyID, f.nType));
      if (f.nKeyID == m_settings.cfValue.nFieldID) m_pFields->setCurrentRow(line);
      ++line;
    }
  }
  m_pKinds->button(field)->setChecked(true);
  EnableForKind(field);
  // The natural size comes first, so that a stored placement can still override it.
  adjustSize();
  RestorePlacement(kPlacementName);
  return true;
}

// Called at start and after each click on a kind. For Advanced, for instance, the expression and
// Build are enabled and the name, comment, keyword and field inputs are disabled, but keep their
// contents. Match case is not touched.
void CFindDlg::EnableForKind(int kindId) {
  const bool keyword = kindId == FindField::Keyword;
  m_pFileName->setEnabled(kindId == FindField::FileName);
  m_pComment->setEnabled(kindId == FindField::Comment);
  m_pKeywords->setEnabled(keyword);
  m_pAnd->setEnabled(keyword);
  m_pOnly->setEnabled(keyword);
  // Or stays disabled while Only is checked, even when the user leaves the keyword kind and
  // returns to it.
  m_pOr->setEnabled(keyword && !m_pOnly->isChecked());
  m_pFields->setEnabled(kindId == FindField::CustomField);
  m_pBuild->setEnabled(kindId == FindField::Advanced);
  m_pExpression->setEnabled(kindId == FindField::Advanced);
  // The editor is closed without Apply. Left open under a disabled list, it would take the next OK
  // or Cancel for itself.
  if (kindId != FindField::CustomField && m_pEditors->IsOpen()) m_pEditors->Close();
}

// Only goes together with And, so checking it selects And and locks Or. Unchecking it leaves And
// selected and frees Or, provided that keywords are still the chosen kind.
void CFindDlg::OnOnly() {
  if (m_pOnly->isChecked()) {
    m_pAnd->setChecked(true);
    m_pOr->setEnabled(false);
  } else {
    m_pOr->setEnabled(m_pKinds->checkedId() == FindField::Keyword);
  }
}

// Replaces whatever is in the expression box with the example text from the string resources.
void CFindDlg::OnBuild() { m_pExpression->setEditText(theApp.LoadString(ids::IDS_FIND_BUILD_EXAMPLE)); }

void CFindDlg::OnFieldLineChosen() {
  QListWidgetItem *item = m_pFields->currentItem();
  // A list without a current line has no item to edit.
  if (!item) return;
  const auto data = item->data(kFieldLineRole).toUInt();
  m_pEditors->Create(data, FieldLineType(data));
}

void CFindDlg::OnOK() {
  // While an editor is open nothing below runs, so neither the settings nor the album's keyword
  // flags change.
  if (m_pEditors->IsOpen()) {
    m_pEditors->Apply();
    return;
  }
  FindSettings &f = m_settings;
  f.strFileName = m_pFileName->currentText();
  f.strComment = m_pComment->currentText();
  // checkedId() is -1 when no button is checked; the kind then becomes a file name search and the
  // mode below is raised to 0.
  f.nField = m_pKinds->checkedId() > 0 ? m_pKinds->checkedId() : FindField::FileName;
  f.nResultMode = std::max(0, m_pModes->checkedId());
  f.bMatchCase = m_pMatchCase->isChecked();
  int chosen = 0;
  if (m_pAlbum) {
    // The selection is kept in the album's own keyword entries. All flags are cleared first, or
    // keywords deselected in the list would stay marked.
    for (FieldDef &k : m_pAlbum->listKeywords) k.bSelected = 0;
    // Each selected line is looked up again by id, and one whose keyword the album no longer has
    // is skipped.
    for (QListWidgetItem *item : m_pKeywords->selectedItems())
      if (FieldDef *k = m_pAlbum->FindKeyword(std::uint16_t(item->data(Qt::UserRole).toInt()))) {
        // Testing the flag before setting it counts a keyword once even if two lines share its id:
        // selected ids 3, 3 and 7 give a count of 2.
        if (!k->bSelected) ++chosen;
        k->bSelected = 1;
      }
  }
  f.nKeywordCount = std::uint16_t(chosen);
  f.bAllKeywords = m_pAnd->isChecked();
  f.bOnlyKeywords = m_pOnly->isChecked();
  // Without a current line currentRow() is -1, and the previous field value stays in the settings.
  if (const int line = m_pFields->currentRow(); line >= 0 && line < m_values.size()) f.cfValue = m_values[line];
  f.strExpression = m_pExpression->currentText();
  // What was searched for is offered again next time.
  m_pFileName->SaveHistory(true);
  m_pComment->SaveHistory(true);
  m_pExpression->SaveHistory(true);
  // Saved here and in OnCancel, but not when either returns early for an open editor.
  SavePlacement(kPlacementName);
  CMyDialog::OnOK();
}

// The first Cancel only closes an open editor. Ending the dialog this way leaves settings, keyword
// flags and histories as they were, because OnOK is where they are written.
void CFindDlg::OnCancel() {
  if (m_pEditors->IsOpen()) {
    m_pEditors->Close();
    return;
  }
  SavePlacement(kPlacementName);
  CMyDialog::OnCancel();
}
