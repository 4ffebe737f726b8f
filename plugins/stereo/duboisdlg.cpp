// The Dubois matrix dialog.
#include "plugins/stereo/duboisdlg.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "plugins/stereo/dialogkit.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/duospecids.h"
#include "plugins/stereo/setupdlg.h"

using namespace duospec;

namespace {
// The longest names list read from the profile.
constexpr qsizetype kMaxNamesText = 20000;
}  // namespace

CDuboisMatrixDlg::CDuboisMatrixDlg(CDuospecSetupDlg *setup) : QDialog(setup), m_setup(setup) {
  setWindowTitle(QStringLiteral("Edit Dubois' Matrix"));
  auto *layout = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  grid->addWidget(WithId(new QLabel(QStringLiteral("Left picture")), -1), 0, 1, 1, 6, Qt::AlignCenter);
  grid->addWidget(WithId(new QLabel(QStringLiteral("Right picture")), -1), 0, 7, 1, 6, Qt::AlignCenter);
  const char *rows[] = {"Red =", "Green =", "Blue ="};
  // Six weights per row: the first three for the left picture's red, green and blue, the last
  // three for the right's.
  const char *after[] = {"x R +", "x G +", "x B +", "x R +", "x G +", "x B"};
  for (int row = 0; row < 3; ++row) {
    grid->addWidget(WithId(new QLabel(QString::fromLatin1(rows[row])), -1), row + 1, 0);
    for (int i = 0; i < 6; ++i) {
      // Ids and m_edits share one index, row * 6 + i: row 2, i 3 is 15. In the grid each edit
      // takes an odd column and its label the next even one.
      auto *edit = WithId(new QLineEdit, ids::kFirstMatrixEdit + row * 6 + i);
      edit->setMaximumWidth(70);
      m_edits[row * 6 + i] = edit;
      grid->addWidget(edit, row + 1, 1 + 2 * i);
      grid->addWidget(WithId(new QLabel(QString::fromLatin1(after[i])), -1), row + 1, 2 + 2 * i);
    }
  }
  layout->addLayout(grid);

  auto *presets = new QHBoxLayout;
  auto *defaults = WithId(new QPushButton(QStringLiteral("&Default values")), ids::kDefaultValues);
  m_presets = WithId(new QComboBox, ids::kPresetNames);
  m_presets->setEditable(true);
  // Enter in the box must not add a name; names come in only from the profile's list and through
  // OnSave.
  m_presets->setInsertPolicy(QComboBox::NoInsert);
  m_presets->setMinimumContentsLength(16);
  auto *save = WithId(new QPushButton(QStringLiteral("&Save")), ids::kSavePreset);
  auto *remove = WithId(new QPushButton(QStringLiteral("&Remove")), ids::kRemovePreset);
  presets->addWidget(defaults);
  presets->addStretch();
  presets->addWidget(m_presets);
  presets->addWidget(save);
  presets->addWidget(remove);
  layout->addLayout(presets);
  auto *box = new QDialogButtonBox;
  WithId(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), ids::IDOK)->setDefault(true);
  WithId(box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), ids::IDCANCEL);
  layout->addWidget(box);

  connect(box, &QDialogButtonBox::accepted, this, &CDuboisMatrixDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CDuboisMatrixDlg::reject);
  connect(defaults, &QPushButton::clicked, this, &CDuboisMatrixDlg::OnDefaultValues);
  connect(save, &QPushButton::clicked, this, &CDuboisMatrixDlg::OnSave);
  connect(remove, &QPushButton::clicked, this, &CDuboisMatrixDlg::OnRemove);
  // activated comes only from a choice by the user, so the index changes made in code here and in
  // OnSave load no preset.
  connect(m_presets, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { OnPresetChosen(m_presets->itemText(index)); });

  HostLocaliseDialog(this, ids::kDuboisDialog);
  // m_matrix is a copy: this dialog changes the set-up dialog's matrix only in accept(), so Cancel
  // leaves it. Presets saved or removed meanwhile are written at once and stay.
  if (m_setup) m_matrix = m_setup->WorkingMatrix();
  showMatrix();
  const QString names = HostProfileString(SettingsSection(), QStringLiteral("Dubois_Settings"), QString()).left(kMaxNamesText);
  for (const QString &name : names.split(QLatin1Char('|'), Qt::SkipEmptyParts)) m_presets->addItem(name);
  m_presets->model()->sort(0);
  // The matrix came from the set-up dialog, not from a preset, so no name is shown as chosen.
  m_presets->setCurrentIndex(-1);
  m_presets->setEditText(QString());
}

void CDuboisMatrixDlg::showMatrix() {
  for (int i = 0; i < 18; ++i) m_edits[i]->setText(FormatReal(m_matrix[std::size_t(i)]));
}

// Typed values live only in the edits until this runs, so OnSave and accept() call it before using
// m_matrix.
void CDuboisMatrixDlg::readMatrix() {
  for (int i = 0; i < 18; ++i) m_matrix[std::size_t(i)] = LeadingReal(m_edits[i]->text());
}

QStringList CDuboisMatrixDlg::PresetNames() const {
  QStringList names;
  for (int i = 0; i < m_presets->count(); ++i) names << m_presets->itemText(i);
  return names;
}

void CDuboisMatrixDlg::writeNames() {
  HostWriteProfileString(SettingsSection(), QStringLiteral("Dubois_Settings"), PresetNames().join(QLatin1Char('|')));
}

void CDuboisMatrixDlg::OnDefaultValues() {
  m_matrix = BuiltInDuboisMatrix();
  showMatrix();
}

void CDuboisMatrixDlg::OnPresetChosen(const QString &name) {
  // Read into a copy, so a failed read leaves both m_matrix and the edits as they were.
  DuboisMatrix preset = m_matrix;
  if (!ReadDuboisMatrix(preset, name)) {
    QApplication::beep();
    return;
  }
  m_matrix = preset;
  showMatrix();
}

void CDuboisMatrixDlg::OnSave() {
  const QString name = m_presets->currentText();
  if (name.isEmpty()) return;
  readMatrix();
  WriteDuboisMatrix(&m_matrix, name);
  // Another case of a name is another preset.
  if (m_presets->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
    m_presets->addItem(name);
    m_presets->model()->sort(0);
    // Looked up again after sorting, since the new item need not be the last any more.
    m_presets->setCurrentIndex(m_presets->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  writeNames();
}

void CDuboisMatrixDlg::OnRemove() {
  // Copied before removeItem, which can change the box's text; the name is still needed afterwards
  // for the profile entry.
  const QString name = m_presets->currentText();
  const int index = m_presets->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return;
  m_presets->removeItem(index);
  WriteDuboisMatrix(nullptr, name);
  // Removing an item can make a neighbour current; clearing shows that no preset is chosen.
  m_presets->setCurrentIndex(-1);
  m_presets->setEditText(QString());
  writeNames();
}

void CDuboisMatrixDlg::accept() {
  readMatrix();
  // WorkingMatrix() gives a reference, so this assignment is what hands the result over; without a
  // set-up dialog only Matrix() has it.
  if (m_setup) m_setup->WorkingMatrix() = m_matrix;
  writeNames();
  QDialog::accept();
}
