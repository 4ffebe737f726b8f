// Keyword and custom-field definitions (FieldDef, with the choices of list fields, FieldChoice)
// and a picture's typed value of one custom field (CustomFieldValue). Keywords are tags pictures
// carry by id; custom fields are typed per-picture values: text, date, time or a choice of a list.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>
#include <initializer_list>
#include <iterator>

class CQuirvelDoc;
class CView;
class MyPicture;

// Type codes of custom fields.
enum FieldType : std::uint16_t { kFieldText = 0, kFieldDate = 1, kFieldTime = 2, kFieldList = 6 };

// Status bits of a definition.
constexpr std::int32_t kKeywordTab = 0x1;      // shown as a tab of the thumbnail view
constexpr std::int32_t kKeywordDynamic = 0x2;  // membership computed from the expression
// Bits 24-31: script engine of the expression, 0 meaning engine 2 (VBScript); 3 is JScript.
constexpr int kJScriptEngine = 3;
constexpr int KeywordScriptEngine(std::int32_t status) {
  return (std::uint32_t(status) >> 24) ? int(std::uint32_t(status) >> 24) : 2;
}

// "String", "Date", "Time", "List", or with the short flag "S", "D", "T", "L"; any other code
// is a text field.
QString GetFieldTypeName(int type, bool shortName);
// 'D' date, 'L' list, 'T' time, anything else text (upper case only).
int FieldTypeFromLetter(QChar letter);

// One choice of a list-type custom field. Choice ids are never stored: a choice made with id -1
// takes the next number of a program-wide counter (the first is 1).
struct FieldChoice {
  explicit FieldChoice(const QString &value = QString(), std::int32_t id = -1);
  ~FieldChoice() = default;
  std::int32_t nID;
  QString sValue;
  QString sPrevValue;  // the text before the last rename
};

// One keyword or custom-field definition.
class FieldDef {
 public:
  FieldDef() = default;
  FieldDef(const QString &name, std::uint16_t id, std::uint16_t type = 0);
  // A copy takes every stored field and the choices; its member cache starts empty and not valid.
  FieldDef(const FieldDef &other);
  FieldDef &operator=(const FieldDef &other);
  ~FieldDef() = default;

  QString sName;
  std::uint16_t nKeyID = 0;
  std::uint16_t nType = 0;
  std::int32_t bSelected = 0;  // mark of the dialogs, not stored
  std::int32_t nStatus = 0;
  QList<FieldChoice> choices;
  QString sComment;
  QString sDynExpression;
  std::int32_t nExtra = 0;
  // The parent keyword, by id (0 = none). Kept as an id rather than a pointer so that a copy in
  // another list, a deleted parent or a cycle of parents can never leave a dangling link; the
  // album resolves it (CQuirvelDoc::GetKeywordParent).
  std::uint16_t nParentID = 0;
  // Cached pictures of a dynamic keyword, and whether the cache is up to date. The album empties
  // every cache whenever a picture leaves it, so the cache never holds a departed picture.
  QList<MyPicture *> members;
  std::int32_t bMembersValid = 0;

  bool IsTab() const { return nStatus & kKeywordTab; }
  bool IsDynamic() const { return nStatus & kKeywordDynamic; }
  // The choices as one text, one per line (the keyword object's sListValues).
  QString ListValues() const;
  void ResetMembers() {
    members.clear();
    bMembersValid = 0;
  }
  // Recomputes the members of a dynamic keyword through the script host; see keywords.cpp.
  void EvaluateDynamicKeyword(CView *view, bool reset);
};

// An owning list of definitions whose entries never move: a definition found by id or name stays
// at its address while others are added or removed, so holders of a pointer (the keyword objects of
// scripts, a keyword being evaluated while its script adds keywords) never see it dangle. Copies
// are deep.
class FieldDefList {
 public:
  template <typename P, typename R>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FieldDef;
    using difference_type = std::ptrdiff_t;
    using pointer = R *;
    using reference = R &;
    Iterator() = default;
    explicit Iterator(P p) : m_p(p) {}
    R &operator*() const { return **m_p; }
    R *operator->() const { return *m_p; }
    Iterator &operator++() { ++m_p; return *this; }
    Iterator operator++(int) { Iterator t = *this; ++m_p; return t; }
    Iterator &operator--() { --m_p; return *this; }
    Iterator &operator+=(difference_type n) { m_p += n; return *this; }
    Iterator operator+(difference_type n) const { return Iterator(m_p + n); }
    Iterator operator-(difference_type n) const { return Iterator(m_p - n); }
    difference_type operator-(const Iterator &o) const { return m_p - o.m_p; }
    R &operator[](difference_type n) const { return *m_p[n]; }
    bool operator==(const Iterator &o) const { return m_p == o.m_p; }
    bool operator!=(const Iterator &o) const { return m_p != o.m_p; }
    bool operator<(const Iterator &o) const { return m_p < o.m_p; }
    P base() const { return m_p; }

   private:
    P m_p{};
  };
  using iterator = Iterator<FieldDef *const *, FieldDef>;
  using const_iterator = Iterator<FieldDef *const *, const FieldDef>;

  FieldDefList() = default;
  FieldDefList(std::initializer_list<FieldDef> defs) {
    for (const FieldDef &d : defs) append(d);
  }
  FieldDefList(const FieldDefList &o) { *this = o; }
  FieldDefList(FieldDefList &&o) noexcept : m_items(std::move(o.m_items)) { o.m_items.clear(); }
  FieldDefList &operator=(const FieldDefList &o);
  FieldDefList &operator=(FieldDefList &&o) noexcept;
  ~FieldDefList() { clear(); }

  qsizetype size() const { return m_items.size(); }
  bool isEmpty() const { return m_items.isEmpty(); }
  FieldDef &operator[](qsizetype i) { return *m_items[i]; }
  const FieldDef &operator[](qsizetype i) const { return *m_items[i]; }
  FieldDef &back() { return *m_items.back(); }
  FieldDef &front() { return *m_items.front(); }
  // Appends a copy and returns the stored definition.
  FieldDef &append(const FieldDef &d);
  void removeAt(qsizetype i);
  void clear();
  void reserve(qsizetype n) { m_items.reserve(n); }
  // Whether the definition at this address belongs to the list.
  bool contains(const FieldDef *d) const { return m_items.contains(const_cast<FieldDef *>(d)); }

  iterator begin() { return iterator(m_items.constData()); }
  iterator end() { return iterator(m_items.constData() + m_items.size()); }
  const_iterator begin() const { return const_iterator(m_items.constData()); }
  const_iterator end() const { return const_iterator(m_items.constData() + m_items.size()); }

 private:
  QList<FieldDef *> m_items;
};

// Broken-down UTC time, as the formatting of date and time values uses it.
struct SystemTime {
  int wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
// UTC calendar fields of a time value (seconds since 1970); false when it cannot be converted.
bool TimeToSystemTime(std::int64_t time, SystemTime *out);

// A picture's value of one custom field.
class CustomFieldValue {
 public:
  CustomFieldValue(std::uint16_t type = kFieldText, std::uint16_t fieldId = 0) : nType(type), nFieldID(fieldId) {}
  virtual ~CustomFieldValue() = default;
  CustomFieldValue(const CustomFieldValue &) = default;
  CustomFieldValue &operator=(const CustomFieldValue &) = default;

  // Text of text and list values; for dates and times the value formatted as UTC with the album's
  // format (or the format given when there is no album), remembered in sText. Empty for a time 0.
  QString GetText(const CQuirvelDoc *album = nullptr, const QString *format = nullptr);
  bool IsEqual(const CustomFieldValue &other) const;
  bool IsEmpty() const;

  std::uint16_t nType;
  std::uint16_t nFieldID;
  QString sText;
  std::int32_t lTime = 0;  // seconds since 1970 (UTC) of date and time values; 0 = empty
};
