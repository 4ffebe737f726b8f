// The in-place editors of custom-field values and the date and time picker they use.
#include "windows/controls/fieldeditor.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <limits>

#include "core/albumdoc.h"
#include "resources/ids.h"
#include "windows/controls/inlineedit.h"
#include "windows/ctrlid.h"

// --- CDateTimeCtrl ---

namespace {

// A date edit with its calendar drop-down. Qt's own takes a press on its frame for the step-up
// arrow of a spin box (and steps on while the button is held): the second press of a double-click
// that opened the picker, landing on its frame, moved the date a day on. A press here opens the
// calendar on the arrow and otherwise only gives the focus.
class CalendarDateEdit : public QDateTimeEdit {
 public:
  using QDateTimeEdit::QDateTimeEdit;

 protected:
  void mousePressEvent(QMouseEvent *event) override {
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QStyle::SubControl hit =
        style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, event->position().toPoint(), this);
    if (!calendarPopup() || hit == QStyle::SC_ComboBoxArrow) {
      QDateTimeEdit::mousePressEvent(event);
      return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
  }
};

}  // namespace

QDateTime CDateTimeCtrl::Earliest() { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); }

QDateTime CDateTimeCtrl::Latest() {
  return QDateTime::fromSecsSinceEpoch(std::numeric_limits<std::int32_t>::max(), Qt::UTC);
}

CDateTimeCtrl::CDateTimeCtrl(int part, QWidget *parent)
    : QWidget(parent), m_nPart(part), m_pCheck(new QCheckBox(this)), m_pEdit(new CalendarDateEdit(this)) {
  m_pCheck->setToolTip(tr("Clear to leave the field without a value"));
  m_pEdit->setTimeSpec(Qt::UTC);
  if (part == kTimePart) {
    // A time of day: always on the first day.
    m_pEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_pEdit->setDateTimeRange(Earliest(), Earliest().addSecs(86399));
  } else {
    m_pEdit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_pEdit->setCalendarPopup(true);
    m_pEdit->setDateTimeRange(Earliest(), Latest());
  }
  m_pCheck->setChecked(true);
  connect(m_pCheck, &QCheckBox::toggled, m_pEdit, &QWidget::setEnabled);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(m_pCheck);
  layout->addWidget(m_pEdit, 1);
  setFocusProxy(m_pEdit);
  // The picker starts at now, as a new value would be.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  SetValue(part == kTimePart ? Earliest().addSecs(now.time().msecsSinceStartOfDay() / 1000) : now);
}

void CDateTimeCtrl::SetValue(const QDateTime &utc) {
  if (!utc.isValid() || utc < m_pEdit->minimumDateTime() || utc > m_pEdit->maximumDateTime()) {
    SetNoValue();
    return;
  }
  m_pEdit->setDateTime(utc.toUTC());
  m_pCheck->setChecked(true);
}

void CDateTimeCtrl::SetNoValue() { m_pCheck->setChecked(false); }

int CDateTimeCtrl::GetValue(QDateTime *utc) const {
  if (!m_pCheck->isChecked()) return GDT_NONE;
  if (utc) *utc = m_pEdit->dateTime().toUTC();
  return GDT_VALID;
}

void SetDateTimeCtrlTime(CDateTimeCtrl *control, const std::int32_t *time) {
  if (!control) return;
  SystemTime st;
  if (!time || !TimeToSystemTime(*time, &st)) {
    control->SetNoValue();
    return;
  }
  QDateTime moment = QDateTime::fromSecsSinceEpoch(*time, Qt::UTC);
  // A time picker shows the time of day of any value.
  if (control->Part() == CDateTimeCtrl::kTimePart)
    moment = CDateTimeCtrl::Earliest().addSecs(moment.time().msecsSinceStartOfDay() / 1000);
  control->SetValue(moment);
}

int GetDateTimeCtrlTime(const CDateTimeCtrl *control, std::int32_t &time, int parts) {
  time = 0;
  if (!control) return CDateTimeCtrl::GDT_NONE;
  QDateTime shown;
  const int result = control->GetValue(&shown);
  if (result != CDateTimeCtrl::GDT_VALID) return result;
  const QDate date = (parts & CDateTimeCtrl::kDatePart) ? shown.date() : QDate(1970, 1, 1);
  const QTime clock = (parts & CDateTimeCtrl::kTimePart) ? shown.time() : QTime(0, 0);
  const qint64 seconds = QDateTime(date, QTime(clock.hour(), clock.minute(), clock.second()), Qt::UTC).toSecsSinceEpoch();
  // The picker's range keeps every value within 32 bits; clamp all the same.
  time = std::int32_t(std::clamp<qint64>(seconds, 0, std::numeric_limits<std::int32_t>::max()));
  return CDateTimeCtrl::GDT_VALID;
}

// --- CFieldListCombo ---

CFieldListCombo::CFieldListCombo(QWidget *parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(12);
}

void CFieldListCombo::focusOutEvent(QFocusEvent *event) {
  QComboBox::focusOutEvent(event);
  // Its own pop-up and another window becoming active are no end of the edit.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  if (view() && view()->isVisible()) return;
  emit focusLost();
}

// --- CFieldEditors ---

CFieldEditors::CFieldEditors(QListWidget *list, QList<CustomFieldValue> *values, QWidget *owner)
    : QObject(owner), m_pList(list), m_pValues(values), m_pOwner(owner) {}

CFieldEditors::~CFieldEditors() { Destroy(); }

void CFieldEditors::SetAlbum(CQuirvelDoc *album) { m_pAlbum = album; }

bool CFieldEditors::IsOpen() const { return m_pEditor && !m_pEditor->isHidden(); }

QString CFieldEditors::DisplayText(CustomFieldValue &value) const { return value.GetText(m_pAlbum.data()); }

void CFieldEditors::Destroy() {
  QWidget *editor = m_pEditor.data();
  m_pEditor = nullptr;
  m_nLine = -1;
  if (!editor) return;
  if (auto *edit = qobject_cast<CInlineEdit *>(editor)) {
    edit->DestroyWindow();  // hides first, so that its focus loss asks for nothing
    return;
  }
  editor->blockSignals(true);
  editor->hide();
  editor->deleteLater();
}

bool CFieldEditors::Create(std::uint32_t lineData, int fieldType) {
  if (!m_pList || !m_pValues) return false;
  const int line = m_pList->currentRow();
  if (line < 0 || !m_pList->currentItem() || !m_pList->currentItem()->isSelected()) return false;
  Destroy();
  if (line >= m_pValues->size()) return true;
  CustomFieldValue &entry = (*m_pValues)[line];
  QWidget *viewport = m_pList->viewport();
  const QRect rect = m_pList->visualItemRect(m_pList->item(line));
  QWidget *editor = nullptr;
  switch (fieldType) {
    case kFieldText: {
      auto *edit = new CInlineEdit;
      edit->Create(DisplayText(entry), rect, viewport, ids::IDC_INLINE_EDIT);
      edit->SetMode(CInlineEdit::kModeField);
      edit->SetEnableWindow(m_pList);
      edit->SetOwner(this);
      connect(edit, &CInlineEdit::ownerCommand, this, [this, edit] {
        if (edit == m_pEditor) emit commitRequested();
      });
      connect(edit, &CInlineEdit::editEnded, this, [this, edit](bool accepted) {
        if (edit != m_pEditor) return;
        if (accepted)
          emit commitRequested();
        else
          Close();
      });
      editor = edit;
      break;
    }
    case kFieldDate:
    case kFieldTime: {
      entry.nType = std::uint16_t(fieldType);
      auto *picker = new CDateTimeCtrl(fieldType == kFieldTime ? CDateTimeCtrl::kTimePart : CDateTimeCtrl::kDatePart,
                                       viewport);
      SetCtrlId(picker, ids::IDC_INLINE_EDIT);
      if (entry.lTime != 0) SetDateTimeCtrlTime(picker, &entry.lTime);
      picker->setFont(m_pList->font());
      // Half a line taller than the line, and never smaller than the picker needs.
      const QSize need = picker->sizeHint();
      picker->setGeometry(QRect(rect.topLeft(), QSize(std::max(rect.width(), need.width()),
                                                       std::max(rect.height() * 3 / 2, need.height()))));
      picker->show();
      editor = picker;
      break;
    }
    case kFieldList: {
      entry.nType = kFieldList;
      auto *combo = new CFieldListCombo(viewport);
      SetCtrlId(combo, ids::IDC_INLINE_EDIT);
      if (m_pAlbum)
        if (const FieldDef *field = m_pAlbum->FindCustomField(FieldLineId(lineData)))
          for (const FieldChoice &choice : field->choices) combo->addItem(choice.sValue);
      combo->setCurrentIndex(combo->findText(entry.sText, Qt::MatchExactly | Qt::MatchCaseSensitive));
      combo->setFont(m_pList->font());
      combo->setGeometry(QRect(rect.topLeft(), QSize(rect.width(), std::max(rect.height(), combo->sizeHint().height()))));
      connect(combo, &CFieldListCombo::focusLost, this, [this, combo] {
        if (combo == m_pEditor) emit commitRequested();
      });
      combo->show();
      editor = combo;
      break;
    }
    default:
      break;
  }
  if (editor) {
    m_pEditor = editor;
    m_nLine = line;
    editor->setFont(m_pList->font());
    editor->setEnabled(true);
    editor->setFocus(Qt::OtherFocusReason);
  }
  return true;
}

bool CFieldEditors::Apply() {
  // The value belongs to the line the editor was opened on.
  const int line = m_nLine >= 0 ? m_nLine : (m_pList ? m_pList->currentRow() : -1);
  if (!m_pList || line < 0 || !m_pValues || line >= m_pValues->size() || !m_pEditor) {
    Destroy();
    if (m_pList) m_pList->setEnabled(true);
    return false;
  }
  CustomFieldValue &entry = (*m_pValues)[line];
  QWidget *editor = m_pEditor;
  // What the editor holds decides what is taken, whatever kind the value had before.
  if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
    entry.sText = edit->text();
    entry.nType = kFieldText;
  } else if (auto *picker = qobject_cast<CDateTimeCtrl *>(editor)) {
    std::int32_t t = 0;
    GetDateTimeCtrlTime(picker, t, picker->Part());
    entry.lTime = t;
    // A date that falls on the first day reads as a time of day, as the album keeps it.
    entry.nType = picker->Part() == CDateTimeCtrl::kTimePart || (t >= 0 && t <= 86399) ? kFieldTime : kFieldDate;
  } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
    // A list left without a choice keeps the value it had: opening the list must never erase it.
    if (combo->currentIndex() >= 0) entry.sText = combo->currentText();
    entry.nType = kFieldList;
  }
  Destroy();
  m_pList->setEnabled(true);
  RewriteLine(line);
  m_pList->setCurrentRow(line);
  FocusOkThenList();
  return true;
}

bool CFieldEditors::Close() {
  Destroy();
  if (m_pList) m_pList->setEnabled(true);
  FocusOkThenList();
  return true;
}

void CFieldEditors::RewriteLine(int line) {
  if (!m_pList || !m_pValues || line < 0 || line >= m_pValues->size()) return;
  QListWidgetItem *item = m_pList->item(line);
  if (!item) return;
  const QString text = item->text();
  const int tab = text.indexOf(QLatin1Char('\t'));
  const QString head = tab >= 0 ? text.left(tab + 1) : text + QLatin1Char('\t');
  item->setText(head + DisplayText((*m_pValues)[line]));
}

void CFieldEditors::FocusOkThenList() {
  // The default button is drawn again, and the list keeps the keyboard.
  if (m_pOwner)
    if (QWidget *ok = FindControl(m_pOwner, ids::IDOK)) ok->setFocus(Qt::OtherFocusReason);
  if (m_pList) m_pList->setFocus(Qt::OtherFocusReason);
}
