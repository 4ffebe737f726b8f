// In-place editors of custom-field values, shared by every window that lists a picture's fields
// one per line (the picture information dialog, the find dialog, the list window's cells).
//
// The caller owns a list (one line per field: the field name, a tab and the value's display text;
// the line's kFieldLineRole data holds the field id in the low and the field type in the high
// 16 bits) and an array of CustomFieldValue entries, entry i for line i. CFieldEditors opens one
// editor at a time over the selected line, by the field's type:
//   text (0)        a one-line edit (CInlineEdit in its field mode)
//   date (1)        a date picker with a "no value" check box (CDateTimeCtrl, date part)
//   time (2)        a time picker with a "no value" check box (CDateTimeCtrl, time part)
//   list (6)        a drop-down list of the field's values (CFieldListCombo)
//   3, 4, 5         none: date-and-time, integer and float values are not edited in place
//
//   CFieldEditors editors(list, &values, dialog);     // entry point
//   editors.SetAlbum(album);
//   connect(&editors, &CFieldEditors::commitRequested, dialog, [..] { dialog->OnOK(); });
//   editors.Create(lineData, type);   // a line was clicked
//   editors.Apply();                  // the owner's OK while editors.IsOpen()
//   editors.Close();                  // the owner's Cancel while editors.IsOpen()
//
// The text and list editors ask the owner to commit (commitRequested, command 32845) when they lose
// the focus; Enter in the text editor does the same, Esc closes it. A picker is committed only by
// the owner's OK (Enter reaches the dialog's default button). Time values are seconds since 1970
// UTC and pickers show them as UTC; a time of day is the seconds of 1 January 1970.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>
#include <cstdint>

#include "core/fielddef.h"

class CQuirvelDoc;
class QCheckBox;
class QDateTimeEdit;
class QListWidget;

// The line data of a field line.
constexpr int kFieldLineRole = Qt::UserRole;
constexpr std::uint32_t PackFieldLine(std::uint16_t fieldId, std::uint16_t type) {
  return std::uint32_t(fieldId) | (std::uint32_t(type) << 16);
}
constexpr std::uint16_t FieldLineId(std::uint32_t data) { return std::uint16_t(data & 0xFFFF); }
constexpr std::uint16_t FieldLineType(std::uint32_t data) { return std::uint16_t(data >> 16); }

// A date or time picker with a check box in front that says whether there is a value at all.
class CDateTimeCtrl : public QWidget {
  Q_OBJECT
 public:
  enum Part : int { kDatePart = 1, kTimePart = 2 };
  // What reading the control gives: a value, or none (the check box is clear).
  enum Result : int { GDT_VALID = 0, GDT_NONE = 1 };
  // The earliest and latest moments a 32-bit time value holds.
  static QDateTime Earliest();
  static QDateTime Latest();

  explicit CDateTimeCtrl(int part, QWidget *parent = nullptr);

  int Part() const { return m_nPart; }
  // Shows the moment (UTC) with the check box set; a moment the control cannot hold shows no value.
  void SetValue(const QDateTime &utc);
  void SetNoValue();
  // GDT_VALID with the moment shown (UTC), or GDT_NONE.
  int GetValue(QDateTime *utc) const;
  QCheckBox *CheckBox() const { return m_pCheck; }
  QDateTimeEdit *Edit() const { return m_pEdit; }

 private:
  int m_nPart;
  QCheckBox *m_pCheck;
  QDateTimeEdit *m_pEdit;
};

// Shows a time value in a picker: none, or a value that has no calendar date in the picker's
// range, puts it into its no-value state.
void SetDateTimeCtrlTime(CDateTimeCtrl *control, const std::int32_t *time);
// Reads a picker: GDT_VALID (0) with the parts asked for (kDatePart, kTimePart or both; a part not
// asked for is midnight or 1 January 1970) as seconds since 1970 UTC; otherwise the control's code,
// with 0 as the value.
int GetDateTimeCtrlTime(const CDateTimeCtrl *control, std::int32_t &time, int parts);

// The drop-down list of a list field's values. Losing the focus (not to its own pop-up) asks the
// owner to commit.
class CFieldListCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CFieldListCombo(QWidget *parent = nullptr);
 signals:
  void focusLost();

 protected:
  void focusOutEvent(QFocusEvent *event) override;
};

class CFieldEditors : public QObject {
  Q_OBJECT
 public:
  // list: the field list; values: its entries (the caller keeps both alive longer than this);
  // owner: the window whose OK button (control id 1) briefly takes the focus after a commit.
  CFieldEditors(QListWidget *list, QList<CustomFieldValue> *values, QWidget *owner);
  ~CFieldEditors() override;

  // The album whose list values and date and time formats are used.
  void SetAlbum(CQuirvelDoc *album);

  // Opens the editor of the field type over the selected line (an open editor is dropped first).
  // False when no line is selected; true otherwise, also for a type without an editor.
  bool Create(std::uint32_t lineData, int fieldType);
  // Takes the open editor's value into the selected line's entry and rewrites the line; the editor
  // is closed. False (the editor closed without storing) when no line is selected.
  bool Apply();
  // Closes the editor without taking its value.
  bool Close();
  bool IsOpen() const;
  QWidget *Editor() const { return m_pEditor; }

  // The display text of an entry with the album's formats.
  QString DisplayText(CustomFieldValue &value) const;
  // Line i rewritten: its text up to and with the first tab, then the entry's display text.
  void RewriteLine(int line);

 signals:
  // An editor asks the owner to commit (command 32845): the owner runs its OK handling.
  void commitRequested();

 private:
  void Destroy();
  void FocusOkThenList();

  QPointer<QListWidget> m_pList;
  QList<CustomFieldValue> *m_pValues;
  QPointer<QWidget> m_pOwner;
  QPointer<CQuirvelDoc> m_pAlbum;
  QPointer<QWidget> m_pEditor;
  int m_nLine = -1;  // the line the editor was opened on
};
