// Definitions, choices and typed values of keywords and custom fields: type names, copying,
// formatting, comparison.
#include "core/fielddef.h"

#include <QtCore/QDateTime>
#include <atomic>

#include "core/albumdoc.h"
#include "core/datepicture.h"

// Converts type codes to names and back, copies definitions and the lists that own them, and
// formats and compares custom field values. The value methods branch on nType: text and list
// values live in sText, while dates and times live in lTime and use sText only for their last
// formatted text. GetText splits lTime into calendar fields with TimeToSystemTime before
// formatting them. FieldDefList owns heap-allocated definitions through pointers, so copying
// allocates new ones and clearing deletes them.
QString GetFieldTypeName(int type, bool shortName) {
  switch (type) {
    case kFieldDate: return shortName ? QStringLiteral("D") : QStringLiteral("Date");
    case kFieldTime: return shortName ? QStringLiteral("T") : QStringLiteral("Time");
    case kFieldList: return shortName ? QStringLiteral("L") : QStringLiteral("List");
    default: return shortName ? QStringLiteral("S") : QStringLiteral("String");
  }
}

// Reverses the short names of GetFieldTypeName; 'S' needs no case because it falls to the default.
int FieldTypeFromLetter(QChar letter) {
  switch (letter.unicode()) {
    case u'D': return kFieldDate;
    case u'L': return kFieldList;
    case u'T': return kFieldTime;
    default: return kFieldText;
  }
}

namespace {
std::atomic<std::int32_t> g_choiceCounter{0};
}  // namespace

// A given id is used as it is and leaves the counter alone, so keeping it distinct from generated
// ids is up to the caller.
FieldChoice::FieldChoice(const QString &value, std::int32_t id)
    : nID(id == -1 ? ++g_choiceCounter : id), sValue(value) {}

FieldDef::FieldDef(const QString &name, std::uint16_t id, std::uint16_t type) : sName(name), nKeyID(id), nType(type) {}

// Fields are listed by hand to leave the member cache out, so a new field must be added here and
// in operator=, or copies silently lose it.
FieldDef::FieldDef(const FieldDef &o)
    : sName(o.sName), nKeyID(o.nKeyID), nType(o.nType), bSelected(o.bSelected), nStatus(o.nStatus),
      choices(o.choices), sComment(o.sComment), sDynExpression(o.sDynExpression), nExtra(o.nExtra),
      nParentID(o.nParentID) {}

FieldDef &FieldDef::operator=(const FieldDef &o) {
  if (this == &o) return *this;
  sName = o.sName;
  nKeyID = o.nKeyID;
  nType = o.nType;
  bSelected = o.bSelected;
  nStatus = o.nStatus;
  choices = o.choices;
  sComment = o.sComment;
  sDynExpression = o.sDynExpression;
  nExtra = o.nExtra;
  nParentID = o.nParentID;
  // The definition may have changed: its cached members no longer count (the list itself stays,
  // and an evaluation without the reset flag appends to it).
  bMembersValid = 0;
  return *this;
}

// The separator stands only between entries: "A" and "B" give "A\r\nB", and no choices give an
// empty string.
QString FieldDef::ListValues() const {
  QStringList values;
  for (const FieldChoice &c : choices) values << c.sValue;
  return values.join(QStringLiteral("\r\n"));
}

FieldDefList &FieldDefList::operator=(const FieldDefList &o) {
  // Must come before clear(), which would delete the very definitions to be copied.
  if (this == &o) return *this;
  clear();
  m_items.reserve(o.m_items.size());
  for (const FieldDef *d : o.m_items) m_items.append(new FieldDef(*d));
  return *this;
}

FieldDefList &FieldDefList::operator=(FieldDefList &&o) noexcept {
  if (this != &o) {
    clear();
    // Only the pointers change hands, so the moved definitions keep their addresses.
    m_items = std::move(o.m_items);
    o.m_items.clear();
  }
  return *this;
}

FieldDef &FieldDefList::append(const FieldDef &d) {
  m_items.append(new FieldDef(d));
  return *m_items.back();
}

// The index must be valid; later entries move down by one index.
void FieldDefList::removeAt(qsizetype i) {
  delete m_items[i];
  m_items.removeAt(i);
}

void FieldDefList::clear() {
  qDeleteAll(m_items);
  m_items.clear();
}

bool TimeToSystemTime(std::int64_t time, SystemTime *out) {
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
  // On failure *out is left untouched.
  if (!dt.isValid()) return false;
  const QDate d = dt.date();
  const QTime t = dt.time();
  out->wYear = d.year();
  out->wMonth = d.month();
  // Qt numbers Monday 1 to Sunday 7, so only Sunday changes: 7 % 7 = 0.
  out->wDayOfWeek = d.dayOfWeek() % 7;  // 0 = Sunday
  out->wDay = d.day();
  out->wHour = t.hour();
  out->wMinute = t.minute();
  out->wSecond = t.second();
  out->wMilliseconds = 0;
  return true;
}

QString CustomFieldValue::GetText(const CQuirvelDoc *album, const QString *format) {
  switch (nType) {
    case kFieldText:
    case kFieldList:
      return sText;
    case kFieldDate:
    case kFieldTime: {
      const bool time = nType == kFieldTime;
      QString picture;
      // An album takes precedence even when its format is empty; the default picture is then used,
      // not the format argument.
      if (album) picture = time ? album->sTimeFormat : album->sDateFormat;
      else if (format) picture = *format;
      // Cleared first so that a zero or unconvertible time returns no stale text.
      sText.clear();
      SystemTime st;
      if (lTime != 0 && TimeToSystemTime(lTime, &st)) {
        if (picture.isEmpty()) picture = time ? DefaultTimePicture() : DefaultShortDatePicture();
        // The system formats into a buffer of 256 characters.
        sText = FormatDatePicture(st, picture, time).left(255);
      }
      return sText;
    }
    default:
      return QString();
  }
}

// Dates and times compare by lTime alone, so whether either was already formatted does not matter;
// nFieldID is not compared.
bool CustomFieldValue::IsEqual(const CustomFieldValue &other) const {
  if (nType != other.nType) return false;
  switch (nType) {
    case kFieldText:
    case kFieldList: return sText == other.sText;
    case kFieldDate:
    case kFieldTime: return lTime == other.lTime;
    default: return false;
  }
}

bool CustomFieldValue::IsEmpty() const {
  switch (nType) {
    case kFieldText:
    case kFieldList: return sText.isEmpty();
    case kFieldDate:
    case kFieldTime: return lTime == 0;
    default: return true;
  }
}
