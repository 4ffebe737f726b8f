// The Custom fields page of the album information sheet and the field templates: the album's
// typed fields edited on copies, written back by the store step, which also carries renamed list
// values into the pictures; templates are built-in texts or user texts in the profile.
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/albuminfosheet.h"
#include "windows/ctrlid.h"

namespace {

// The largest custom-field id the album file keeps, and the most choices of one field.
constexpr int kMaxFieldId = 0xFFFE;
// The top bit of a choice's nID marks a renamed value whose pictures have not been updated yet.
// OnRenameValue sets it and Apply takes it off again before the field goes back to the album.
constexpr std::int32_t kChangeMark = std::int32_t(0x80000000u);
// Separates the choices inside one field's part of a template text, where "|" already separates
// the parts.
constexpr QChar kPilcrow(0x00B6);

using albuminfo::Control;

using albuminfo::UpDown;

using FieldPtr = std::shared_ptr<FieldDef>;
using ChoicePtr = std::shared_ptr<FieldChoice>;

}  // namespace

// Lets the shared pointers travel in the QVariant of a list item. The item and m_current then
// refer to one record, and a change through either is seen by both.
Q_DECLARE_METATYPE(FieldPtr)
Q_DECLARE_METATYPE(ChoicePtr)

CAlbumInfoCField::CAlbumInfoCField(CAlbumInfoPropSheet *sheet)
    : CAlbumInfoPage(ids::IDD_ALBUMINFO_CUSTOMFIELDS, sheet, CMyPropSheet::PSWIZB_BACK | CMyPropSheet::PSWIZB_NEXT) {
  setWindowTitle(QStringLiteral("Custom fields"));
  m_fields = Control(new QListWidget(this), 1220, "fields");
  m_name = Control(new QLineEdit(this), 1205, "fieldName");
  m_type = Control(new QComboBox(this), 1210, "fieldType");
  m_values = Control(new QListWidget(this), 1374, "values");
  m_value = Control(new QLineEdit(this), 1380, "value");
  m_templates = Control(new QComboBox(this), 1216, "templates");
  // The handler is part of the table, so a new button needs a row here and a place in one of the
  // layouts below.
  const struct {
    int id;
    const char *text, *name;
    void (CAlbumInfoCField::*handler)();
  } buttons[] = {
      {1206, "&Add", "addField", &CAlbumInfoCField::OnAdd},
      {1207, "De&lete", "deleteField", &CAlbumInfoCField::OnDelete},
      {1208, "R&ename", "renameField", &CAlbumInfoCField::OnRename},
      {1375, "Add", "addValue", &CAlbumInfoCField::OnAddValue},
      {1376, "Delete", "deleteValue", &CAlbumInfoCField::OnDeleteValue},
      {1377, "Rename", "renameValue", &CAlbumInfoCField::OnRenameValue},
      {1218, "&Build list", "buildList", &CAlbumInfoCField::OnBuildList},
      {1219, "Create a &new template based on the current set", "newTemplate", &CAlbumInfoCField::OnNewTemplate},
  };
  // Keyed by control id, so that the layout code can find the buttons after the loop.
  QHash<int, QPushButton *> made;
  for (const auto &b : buttons) {
    auto *button = Control(new QPushButton(QString::fromLatin1(b.text), this), b.id, b.name);
    connect(button, &QPushButton::clicked, this, b.handler);
    made.insert(b.id, button);
  }
  QWidget *fieldMove = UpDown(1278, "moveField", this, [this](int d) { OnMove(m_fields, d); });
  QWidget *valueMove = UpDown(1281, "moveValue", this, [this](int d) { OnMove(m_values, d); });
  connect(m_fields, &QListWidget::currentRowChanged, this, &CAlbumInfoCField::OnFieldSelChange);
  connect(m_values, &QListWidget::currentRowChanged, this, &CAlbumInfoCField::OnValueSelChange);
  // These make sense for a list field alone; SelectFieldType switches them together.
  m_valueControls = {m_values, valueMove, m_value, made[1375], made[1376], made[1377]};

  auto *fieldsBox = new QGroupBox(QStringLiteral("Fields"), this);
  auto *fg = new QGridLayout(fieldsBox);
  fg->addWidget(m_fields, 0, 0, 4, 1);
  fg->addWidget(fieldMove, 0, 1, 4, 1, Qt::AlignVCenter);
  fg->addWidget(new QLabel(QStringLiteral("Name:"), fieldsBox), 0, 2);
  fg->addWidget(m_name, 0, 3);
  fg->addWidget(new QLabel(QStringLiteral("Type:"), fieldsBox), 1, 2);
  fg->addWidget(m_type, 1, 3);
  auto *fb = new QHBoxLayout;
  for (int id : {1206, 1207, 1208}) fb->addWidget(made[id]);
  fg->addLayout(fb, 2, 2, 1, 2);
  fg->setRowStretch(3, 1);
  fg->setColumnStretch(0, 1);
  fg->setColumnStretch(3, 1);

  auto *valuesBox = new QGroupBox(QStringLiteral("List values"), this);
  auto *vg = new QGridLayout(valuesBox);
  vg->addWidget(m_values, 0, 0, 3, 1);
  vg->addWidget(valueMove, 0, 1, 3, 1, Qt::AlignVCenter);
  vg->addWidget(m_value, 0, 2);
  auto *vb = new QHBoxLayout;
  for (int id : {1375, 1376, 1377}) vb->addWidget(made[id]);
  vg->addLayout(vb, 1, 2);
  vg->setRowStretch(2, 1);
  vg->setColumnStretch(0, 1);
  vg->setColumnStretch(2, 1);

  auto *templatesBox = new QGroupBox(QStringLiteral("Templates"), this);
  auto *tg = new QGridLayout(templatesBox);
  tg->addWidget(m_templates, 0, 0);
  tg->addWidget(made[1218], 0, 1);
  tg->addWidget(made[1219], 1, 0, 1, 2);
  auto *note = new QLabel(QStringLiteral("Digital camera users: use the \"JPEG/Exif\" template."), templatesBox);
  note->setWordWrap(true);
  tg->addWidget(note, 2, 0, 1, 2);
  tg->setColumnStretch(0, 1);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(fieldsBox, 1);
  layout->addWidget(valuesBox, 1);
  layout->addWidget(templatesBox);
}

// Returns null when the row does not exist, including row -1 for "no selection". The shared
// pointer keeps the record alive even if its item is deleted meanwhile.
FieldPtr CAlbumInfoCField::FieldOf(int row) const {
  QListWidgetItem *item = m_fields->item(row);
  return item ? item->data(Qt::UserRole).value<FieldPtr>() : nullptr;
}

// The plain pointer does not own the record; it holds as long as the item does.
FieldDef *CAlbumInfoCField::Record(int row) const { return FieldOf(row).get(); }

// The item gets its own copy of the record, so edits stay away from the album until Apply.
void CAlbumInfoCField::PutField(int row, const FieldDef &record) {
  auto *item = new QListWidgetItem(record.sName);
  item->setData(Qt::UserRole, QVariant::fromValue(std::make_shared<FieldDef>(record)));
  m_fields->insertItem(row, item);
}

// Loads the album's fields into the list. It also finds the highest id in use, from which AddField
// counts on.
bool CAlbumInfoCField::OnInitDialog() {
  m_type->clear();
  for (int type : {int(kFieldText), int(kFieldDate), int(kFieldTime), int(kFieldList)})
    m_type->addItem(theApp.LoadString(ids::IDS_FIELD_TYPE_FIRST + type), type);
  m_nHighestId = 0;
  for (const FieldDef &f : Sheet()->Album().listCustomFields) {
    PutField(m_fields->count(), f);
    m_nHighestId = std::max(m_nHighestId, f.nKeyID);
  }
  m_type->setCurrentIndex(0);
  {
    // Selecting the row is kept silent and OnFieldSelChange is called once by hand, because an
    // empty list would give no signal and the controls still need their initial state.
    const QSignalBlocker block(m_fields);
    m_fields->setCurrentRow(m_fields->count() ? 0 : -1);
  }
  OnFieldSelChange();
  m_nHighestTemplate = FillTemplateList(m_templates);
  // No template is selected at first, and OnBuildList does nothing until one is.
  m_templates->setCurrentIndex(-1);
  return CAlbumInfoPage::OnInitDialog();
}

// The value controls follow the type passed in. Picking a type in the combo by hand does not come
// through here, so it does not enable them.
void CAlbumInfoCField::SelectFieldType(int type) {
  m_type->setCurrentIndex(m_type->findData(type));
  for (QWidget *w : m_valueControls) w->setEnabled(type == kFieldList);
}

// Leaves one field and shows another: the old field's values are saved first, then the controls
// are loaded from the new row. Called while the row is unchanged it saves and reloads the same
// field, which Apply, OnNewTemplate and OnBuildList use to bring the record up to date. With no
// row selected the controls are emptied and the type falls back to text.
void CAlbumInfoCField::OnFieldSelChange() {
  // The list field being left takes the value list over, in its order.
  if (m_current && m_current->nType == kFieldList) {
    // The list items hold the current choices, including order, additions and renames, so the
    // record's own list is replaced as a whole.
    m_current->choices.clear();
    for (int i = 0; i < m_values->count(); ++i) m_current->choices.append(*m_values->item(i)->data(Qt::UserRole).value<ChoicePtr>());
  }
  const FieldPtr field = FieldOf(m_fields->currentRow());
  m_name->setText(field ? field->sName : QString());
  {
    // Keeps OnValueSelChange from running while the list is being emptied.
    const QSignalBlocker block(m_values);
    m_values->clear();
  }
  SelectFieldType(field ? field->nType : int(kFieldText));
  if (field && field->nType == kFieldList) {
    const QSignalBlocker block(m_values);
    for (const FieldChoice &c : field->choices) {
      auto *item = new QListWidgetItem(c.sValue, m_values);
      // Each item works on a copy of its choice; edits come back to the field at the next save
      // above.
      item->setData(Qt::UserRole, QVariant::fromValue(std::make_shared<FieldChoice>(c)));
    }
  }
  // Has to be last, because the save at the top needs the field that was shown before.
  m_current = field;
}

// Adds a field from the name and type controls and selects it. Returns false for an empty name or
// when the ids have run out; OnBuildList stops on that.
bool CAlbumInfoCField::AddField() {
  if (m_name->text().isEmpty()) return false;
  // Ids count upwards and deleting a field does not lower the count, so a new field cannot inherit
  // the values pictures still hold under a deleted id. The last id given out is 65534.
  if (m_nHighestId >= kMaxFieldId) {
    RefuseInput(m_name, theApp.LoadString(ids::IDS_TOO_MANY_FIELDS));
    return false;
  }
  const int type = m_type->currentIndex() >= 0 ? m_type->currentData().toInt() : int(kFieldText);
  PutField(m_fields->count(), FieldDef(m_name->text(), ++m_nHighestId, std::uint16_t(type)));
  // The row change runs OnFieldSelChange, which saves the values of the previous field and makes
  // the new one m_current. OnBuildList relies on this.
  m_fields->setCurrentRow(m_fields->count() - 1);
  return true;
}

void CAlbumInfoCField::OnAdd() { AddField(); }

// Removes the field from the page alone; the pictures lose its values in Apply.
void CAlbumInfoCField::OnDelete() {
  const int row = m_fields->currentRow();
  if (row < 0) return;
  // Its values go with it: the list field's values are not handed to any other field.
  if (m_current == FieldOf(row)) m_current.reset();
  {
    const QSignalBlocker block(m_fields);
    delete m_fields->takeItem(row);
    // The field that moved up is selected, or the last one if the bottom row was deleted. With an
    // empty list the minimum is -1, meaning no selection.
    m_fields->setCurrentRow(std::min(row, m_fields->count() - 1));
  }
  OnFieldSelChange();
}

void CAlbumInfoCField::OnRename() {
  const int row = m_fields->currentRow();
  if (row < 0 || m_name->text().isEmpty()) return;
  OnFieldSelChange();  // the value list into the record first
  const FieldPtr field = FieldOf(row);
  field->sName = m_name->text();
  field->nType = std::uint16_t(m_type->currentData().toInt());
  m_fields->item(row)->setText(field->sName);
  m_current.reset();
  {
    const QSignalBlocker block(m_values);
    m_values->clear();
  }
  OnFieldSelChange();
}

void CAlbumInfoCField::OnAddValue() {
  // The value list belongs to m_current, so without a list field there is nothing to add to.
  if (m_value->text().isEmpty() || !m_current || m_current->nType != kFieldList) return;
  if (std::uint32_t(m_values->count()) >= AlbumLimits::kMaxChoicesOfAField) {
    RefuseInput(m_value, theApp.LoadString(ids::IDS_TOO_MANY_VALUES));
    return;
  }
  auto *item = new QListWidgetItem(m_value->text(), m_values);
  item->setData(Qt::UserRole, QVariant::fromValue(std::make_shared<FieldChoice>(m_value->text())));
  m_values->setCurrentItem(item);
}

// Takes the value out of the choices offered. Apply does not change pictures that already hold it.
void CAlbumInfoCField::OnDeleteValue() {
  const int row = m_values->currentRow();
  if (row < 0) return;
  delete m_values->takeItem(row);
  m_values->setCurrentRow(std::min(row, m_values->count() - 1));
  // Set by hand because OnValueSelChange ignores the case of no current item, and the text of the
  // last deleted value would stay.
  m_value->setText(m_values->currentItem() ? m_values->currentItem()->text() : QString());
}

void CAlbumInfoCField::OnRenameValue() {
  QListWidgetItem *item = m_values->currentItem();
  if (!item || m_value->text().isEmpty()) return;
  const ChoicePtr choice = item->data(Qt::UserRole).value<ChoicePtr>();
  // The first rename remembers what the pictures hold, so that the store step can find them.
  if (!(choice->nID & kChangeMark)) {
    // After "Red" to "Rose" to "Pink" the previous value is still "Red", the text the pictures
    // contain.
    if (choice->sPrevValue.isEmpty()) choice->sPrevValue = item->text();
    choice->nID |= kChangeMark;
  }
  choice->sValue = m_value->text();
  item->setText(choice->sValue);
}

// With nothing selected the text is left alone, so something just typed is not lost.
void CAlbumInfoCField::OnValueSelChange() {
  if (QListWidgetItem *item = m_values->currentItem()) m_value->setText(item->text());
}

// Serves both lists; of delta the sign alone counts, and a step past either end is ignored.
void CAlbumInfoCField::OnMove(QListWidget *list, int delta) {
  const int row = list->currentRow();
  const int target = delta < 0 ? row - 1 : row + 1;
  if (row < 0 || target < 0 || target >= list->count()) return;
  // Taking the item out changes the current row. With signals on, the field list would save and
  // reload values in mid-move, although the same field is selected again at the end.
  const QSignalBlocker block(list);
  QListWidgetItem *item = list->takeItem(row);
  // The target counts in the list without the item: moving A down in A, B, C leaves B, C, and
  // inserting at 1 gives B, A, C.
  list->insertItem(target, item);
  list->setCurrentRow(target);
}

// Lists the user's templates first and the built-in ones after them, and returns the highest user
// number. The item data tells them apart: 1000 + n for user template n, the offset from the first
// resource id for a built-in one.
int CAlbumInfoCField::FillTemplateList(QComboBox *combo) {
  combo->clear();
  int highest = 0;
  for (int n = 1;; ++n) {
    const QString text =
        theApp.GetProfileString(QStringLiteral("Settings"), QStringLiteral("UserCFTemplate_%1").arg(n));
    const QString name = text.split(QLatin1Char('|'), Qt::SkipEmptyParts).value(0);
    // The first number without a text ends the search, so user templates have to be numbered from
    // 1 without gaps.
    if (name.isEmpty()) break;
    combo->addItem(name, 1000 + n);
    highest = n;
  }
  for (int id = ids::IDS_CF_TEMPLATE_FIRST;; ++id) {
    const QString name = theApp.LoadString(id).split(QLatin1Char('|'), Qt::SkipEmptyParts).value(0);
    if (name.isEmpty()) break;
    combo->addItem(name, id - ids::IDS_CF_TEMPLATE_FIRST);
  }
  return highest;
}

// Adds the template's fields behind those already there. The text is a name followed by pairs of
// field name and token; the token starts with the type letter, and for a list field the values
// follow, each after a pilcrow.
void CAlbumInfoCField::OnBuildList() {
  if (m_templates->currentIndex() < 0) return;
  QString text;
  LoadCustomFieldTemplate(m_templates->currentData().toInt(), text);
  const QStringList parts = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  // A template that holds no field pair is not one.
  if (parts.size() < 3) {
    RefuseInput(m_templates, theApp.LoadString(ids::IDS_BAD_TEMPLATE).arg(m_templates->currentText()));
    return;
  }
  // Part 0 is the template's name, so pairs start at 1. A field name at the end without a token is
  // passed over.
  for (int i = 1; i + 1 < parts.size(); i += 2) {
    const QString &token = parts[i + 1];
    m_name->setText(parts[i]);
    // AddField takes the type from the combo, so this has to come first.
    SelectFieldType(FieldTypeFromLetter(token.at(0)));
    // Fields added before the failure stay in the list.
    if (!AddField()) return;
    if (m_current && m_current->nType == kFieldList) {
      const QSignalBlocker block(m_values);
      m_values->clear();
      // mid(2) skips the type letter and the first pilcrow. With X as the letter, "X¶red¶blue"
      // gives the values red and blue.
      for (const QString &value : token.mid(2).split(kPilcrow, Qt::SkipEmptyParts)) {
        auto *item = new QListWidgetItem(value, m_values);
        item->setData(Qt::UserRole, QVariant::fromValue(std::make_shared<FieldChoice>(value)));
      }
    }
  }
  // Saves the values of the last field; the earlier ones were saved when the next field was
  // selected.
  OnFieldSelChange();
}

void CAlbumInfoCField::OnNewTemplate() {
  if (m_fields->count() == 0) return;
  // The values on display may be newer than the record that is read below.
  OnFieldSelChange();
  QStringList parts;
  for (int row = 0; row < m_fields->count(); ++row) {
    const FieldDef *f = Record(row);
    QString token = GetFieldTypeName(f->nType, true);
    if (f->nType == kFieldList)
      for (const FieldChoice &c : f->choices) token += kPilcrow + c.sValue;
    parts << f->sName << token;
  }
  // The number goes into both the profile key and the name: with two user templates present, the
  // new one is stored under UserCFTemplate_3 and its text starts with "User_3|".
  const int n = ++m_nHighestTemplate;
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("UserCFTemplate_%1").arg(n),
                            QStringLiteral("User_%1|").arg(n) + parts.join(QLatin1Char('|')));
}

// Writes the page back in a fixed order: save the shown values, strip deleted fields from the
// pictures, then rebuild the album's field list and carry renamed values over.
void CAlbumInfoCField::Apply() {
  OnFieldSelChange();
  CQuirvelDoc &album = Sheet()->Album();
  QSet<std::uint16_t> kept;
  for (int row = 0; row < m_fields->count(); ++row) kept.insert(Record(row)->nKeyID);
  // Needs the album's old list to know which fields are gone, so it must run before the list is
  // cleared.
  for (const FieldDef &f : album.listCustomFields)
    if (!kept.contains(f.nKeyID))
      for (MyPicture *p = album.pFirstPicture; p; p = p->pNext) p->removeCustomField(f.nKeyID);
  album.listCustomFields.clear();
  for (int row = 0; row < m_fields->count(); ++row) {
    const FieldPtr field = FieldOf(row);
    if (field->nType == kFieldList) {
      for (FieldChoice &c : field->choices) {
        if (!(c.nID & kChangeMark)) continue;
        for (MyPicture *p = album.pFirstPicture; p; p = p->pNext) {
          CustomFieldValue *value = p->findCustomField(field->nKeyID);
          // Pictures are matched by the exact former text. A hit is turned into a text value
          // holding the new name.
          if (value && value->GetText(&album) == c.sPrevValue) {
            value->nType = kFieldText;
            value->sText = c.sValue;
          }
        }
        // Done once: a later store step must not repeat it.
        c.nID &= ~kChangeMark;
        // Empty again, so that the next rename records the text the pictures hold now.
        c.sPrevValue.clear();
      }
      // The value list shows the same choices: keep it in step.
      if (m_current == field) {
        // The items hold copies of their own. Left alone, they would bring the change mark back
        // into the record at the next save.
        for (int i = 0; i < m_values->count() && i < field->choices.size(); ++i)
          *m_values->item(i)->data(Qt::UserRole).value<ChoicePtr>() = field->choices[i];
      }
    }
    // The order of the rows becomes the order of the fields in the album.
    album.listCustomFields.append(*field);
  }
}
