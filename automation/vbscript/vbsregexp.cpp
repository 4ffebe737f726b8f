// The language's regular expression object (New RegExp) with its Matches, Match and SubMatches
// objects: Pattern, IgnoreCase, Global and Multiline, then Test, Execute and Replace with $1..$99,
// $&, $`, $' and $$ in the replacement, or a routine (GetRef) that gives each replacement.
// Patterns run on QRegularExpression; a pattern it cannot read is error 5017.
#include "automation/vbscript/vbsregexp.h"

#include <QtCore/QRegularExpression>
#include <optional>

#include "automation/autoerror.h"
#include "automation/automembertable.h"

namespace vbs {

namespace {

// Raised by expression() at the first use of a pattern that does not compile; storing a bad
// Pattern raises nothing by itself.
constexpr int kRegExpSyntax = 5017;

// A read-only list of values, indexed from 0 as the language's match lists are.
class ValueList : public TableDispatch {
 public:
  ValueList(QString typeName, std::vector<AutoVariant> items)
      : TableDispatch(table()), m_typeName(std::move(typeName)), m_items(std::move(items)) {}
  QString typeName() const override { return m_typeName; }
  std::unique_ptr<AutoEnumerator> enumerate() override {
    // Each enumerator has its own position, so nested loops over one list do not disturb each
    // other. It reaches the items through an AutoObject instead of a bare pointer, because next()
    // still reads m_items after enumerate() has returned.
    struct Walk : AutoEnumerator {
      explicit Walk(AutoObject list) : hold(std::move(list)) {}
      bool next(AutoVariant &item) override {
        auto *l = static_cast<ValueList *>(hold.get());
        if (at >= l->m_items.size()) return false;
        item = l->m_items[at++];
        return true;
      }
      AutoObject hold;
      std::size_t at = 0;
    };
    return std::make_unique<Walk>(AutoObject(this));
  }

 protected:
  // The ids follow the order of the rows in table(), counted from 1: Item is 1 and Count is 2.
  // Reordering the rows means changing the tests here too.
  AutoVariant call(int id, unsigned, std::span<AutoVariant> args) override {
    if (id == 2) return AutoVariant::fromLong(std::int32_t(m_items.size()));
    const int index = args[0].toLong();
    // With three items, 0 to 2 are accepted, while -1 and 3 raise the error; on an empty list
    // every index does.
    if (index < 0 || std::size_t(index) >= m_items.size()) throw AutoError(autoerr::kInvalidCall);
    return m_items[std::size_t(index)];
  }

 private:
  static const AutoMemberTable &table() {
    static const AutoMemberTable t(
        {
            {QStringLiteral("Item"), AutoMemberKind::Method, AutoType::Variant, {AutoType::Long}},
            {QStringLiteral("Count"), AutoMemberKind::ReadOnlyRefusing, AutoType::Long, {}},
        },
        /*defaultMember=*/1);
    return t;
  }
  QString m_typeName;
  std::vector<AutoVariant> m_items;
};

// One match as a script sees it. The constructor takes everything out of the Qt match, so changing
// the RegExp's Pattern or flags later leaves matches already handed out as they were.
class MatchObject : public TableDispatch {
 public:
  MatchObject(const QRegularExpressionMatch &m) : TableDispatch(table()) {  // NOLINT
    m_value = m.captured(0);
    m_first = int(m.capturedStart(0));
    std::vector<AutoVariant> subs;
    // lastCapturedIndex() stops at the last group that took part, so the test against
    // captureCount() keeps one entry for every group of the pattern. For (a)|(b) on "a" the last
    // captured index is 1 but the count is 2: the list holds "a" and a default AutoVariant for the
    // group that did not take part.
    for (int i = 1; i <= m.lastCapturedIndex() || i <= m.regularExpression().captureCount(); ++i)
      subs.push_back(m.hasCaptured(i) ? AutoVariant(m.captured(i)) : AutoVariant());
    m_subMatches = AutoObject(new ValueList(QStringLiteral("ISubMatches"), std::move(subs)));
  }
  QString typeName() const override { return QStringLiteral("IMatch2"); }

 protected:
  AutoVariant call(int id, unsigned, std::span<AutoVariant>) override {
    switch (id) {
      case 1: return AutoVariant(m_value);
      case 2: return AutoVariant::fromLong(m_first);
      case 3: return AutoVariant::fromLong(std::int32_t(m_value.size()));
      default: return AutoVariant(m_subMatches);
    }
  }

 private:
  static const AutoMemberTable &table() {
    static const AutoMemberTable t(
        {
            {QStringLiteral("Value"), AutoMemberKind::ReadOnlyRefusing, AutoType::String, {}},
            {QStringLiteral("FirstIndex"), AutoMemberKind::ReadOnlyRefusing, AutoType::Long, {}},
            {QStringLiteral("Length"), AutoMemberKind::ReadOnlyRefusing, AutoType::Long, {}},
            {QStringLiteral("SubMatches"), AutoMemberKind::ReadOnlyRefusing, AutoType::Object, {}},
        },
        /*defaultMember=*/1);
    return t;
  }
  QString m_value;
  int m_first = 0;
  AutoObject m_subMatches;
};

// Holds the pattern and flags and compiles them lazily. Test asks expression() directly, while
// Execute and Replace go through matches(), which applies Global.
class RegExpObject : public TableDispatch {
 public:
  RegExpObject() : TableDispatch(table()) {}
  QString typeName() const override { return QStringLiteral("IRegExp2"); }

 protected:
  // Ids are the row positions in table(), from 1 for Pattern to 7 for Replace, which the default
  // branch handles.
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override {
    const bool put = kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef);
    switch (id) {
      case 1:
        if (put) {
          m_pattern = args[0].stringValue();
          // Dropping the compiled form makes the next use compile the new pattern; without this,
          // expression() would go on returning the old one.
          m_compiled.reset();
        }
        return put ? AutoVariant() : AutoVariant(m_pattern);
      case 2:
      case 3:
      case 4: {
        // A reference to the chosen flag lets one body read and write all three properties.
        bool &flag = id == 2 ? m_ignoreCase : id == 3 ? m_global : m_multiline;
        if (put) {
          flag = args[0].boolValue();
          m_compiled.reset();
        }
        return put ? AutoVariant() : AutoVariant(flag);
      }
      case 5:
        // One match settles the answer, so Global has no effect on Test.
        return AutoVariant(expression().match(args[0].stringValue()).hasMatch());
      case 6: {
        std::vector<AutoVariant> found;
        for (const QRegularExpressionMatch &m : matches(args[0].stringValue()))
          found.push_back(AutoVariant(AutoObject(new MatchObject(m))));
        return AutoVariant(AutoObject(new ValueList(QStringLiteral("IMatchCollection2"), std::move(found))));
      }
      default:
        // The second argument is a Variant, so its absence is checked here, before replace() would
        // take it for a text or a routine.
        if (args[1].isMissing()) throw AutoError(autoerr::kWrongArgumentCount);
        return AutoVariant(replace(args[0].stringValue(), args[1]));
    }
  }

 private:
  static const AutoMemberTable &table() {
    static const AutoMemberTable t({
        {QStringLiteral("Pattern"), AutoMemberKind::Property, AutoType::String, {}},
        {QStringLiteral("IgnoreCase"), AutoMemberKind::Property, AutoType::Bool, {}},
        {QStringLiteral("Global"), AutoMemberKind::Property, AutoType::Bool, {}},
        {QStringLiteral("Multiline"), AutoMemberKind::Property, AutoType::Bool, {}},
        {QStringLiteral("Test"), AutoMemberKind::Method, AutoType::Bool, {AutoType::String}},
        {QStringLiteral("Execute"), AutoMemberKind::Method, AutoType::Object, {AutoType::String}},
        {QStringLiteral("Replace"), AutoMemberKind::Method, AutoType::String, {AutoType::String, AutoType::Variant}},
    });
    return t;
  }

  // Compiled once per pattern and options, so that a script's loop over Test or Replace does not
  // compile the pattern at every call.
  const QRegularExpression &expression() const {
    if (!m_compiled) {
      QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
      if (m_ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
      if (m_multiline) options |= QRegularExpression::MultilineOption;
      QRegularExpression re(m_pattern, options);
      // The throw comes before m_compiled is filled, so a bad pattern fails again at every use
      // until Pattern or a flag is changed.
      if (!re.isValid()) throw AutoError(kRegExpSyntax, QStringLiteral("Syntax error in regular expression"));
      m_compiled = std::move(re);
    }
    return *m_compiled;
  }

  // Every match with Global set, else the first one.
  std::vector<QRegularExpressionMatch> matches(const QString &text) const {
    const QRegularExpression re = expression();
    std::vector<QRegularExpressionMatch> out;
    if (!m_global) {
      QRegularExpressionMatch m = re.match(text);
      if (m.hasMatch()) out.push_back(m);
      return out;
    }
    // The iterator moves on by itself after an empty match, so a pattern such as x* ends: on "ab"
    // it gives empty matches at 0, 1 and 2.
    for (auto it = re.globalMatch(text); it.hasNext();) out.push_back(it.next());
    return out;
  }

  // Builds the replacement for one match; text is the whole subject, needed for the parts before
  // and after the match. A $ at the very end, or before a character with no meaning here, is
  // copied and the next character is handled in its own turn.
  static QString expand(const QString &with, const QRegularExpressionMatch &m, const QString &text) {
    QString out;
    const int groups = m.regularExpression().captureCount();
    for (qsizetype i = 0; i < with.size(); ++i) {
      const QChar c = with[i];
      if (c != u'$' || i + 1 >= with.size()) {
        out += c;
        continue;
      }
      const QChar n = with[i + 1];
      if (n == u'$') {
        out += u'$';
      } else if (n == u'&') {
        out += m.captured(0);
      } else if (n == u'`') {
        out += text.left(m.capturedStart(0));
      } else if (n == u'\'') {
        out += text.mid(m.capturedEnd(0));
      } else if (n.isDigit()) {
        // Two digits when that names a group, else one; a number past the groups stays as written.
        int group = n.digitValue();
        qsizetype used = 1;
        // With 3 groups, "$12" gives group 1 followed by a literal 2, since 12 is past the last
        // group; with 12 groups it gives group 12. "$01" reads as group 1.
        if (i + 2 < with.size() && with[i + 2].isDigit() && group * 10 + with[i + 2].digitValue() <= groups) {
          group = group * 10 + with[i + 2].digitValue();
          used = 2;
        }
        if (group < 1 || group > groups) {
          out += c;
          continue;
        }
        out += m.captured(group);
        // Skips the digits only; the loop's own step passes the $. The continue avoids the extra
        // step below, which is for the one-character forms.
        i += used;
        continue;
      } else {
        out += c;
        continue;
      }
      ++i;
    }
    return out;
  }

  // Copies the text between matches and puts a replacement in place of each match. With \d and
  // "<$&>", "a1b2" becomes "a<1>b<2>" when Global is set and "a<1>b2" when it is not. The matches
  // are all collected before the first replacement, so a routine that changes this object's
  // Pattern does not affect the run in progress.
  QString replace(const QString &text, const AutoVariant &with) const {
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : matches(text)) {
      out += QStringView(text).mid(from, m.capturedStart(0) - from);
      if (with.isObject() && with.objectValue()) {
        // A routine gives the replacement from the match, its groups, its place and the text.
        std::vector<AutoVariant> args{AutoVariant(m.captured(0))};
        for (int g = 1; g <= m.regularExpression().captureCount(); ++g) args.push_back(AutoVariant(m.captured(g)));
        args.push_back(AutoVariant::fromLong(std::int32_t(m.capturedStart(0))));
        args.push_back(AutoVariant(text));
        out += with.objectValue()->invoke(AutoDispatch::kDefaultMember, autoinvoke::kMethod, args).toString();
      } else {
        out += expand(with.toString(), m, text);
      }
      from = m.capturedEnd(0);
    }
    // Adds what follows the last match; with no match, from is still 0 and the text comes back
    // whole.
    out += QStringView(text).mid(from);
    return out;
  }

  QString m_pattern;
  bool m_ignoreCase = false;
  bool m_global = false;
  bool m_multiline = false;
  // Empty means not compiled since the last change of a property. It is mutable because the const
  // expression() fills it on demand.
  mutable std::optional<QRegularExpression> m_compiled;
};

}  // namespace

AutoObject newRegExp() { return AutoObject(new RegExpObject()); }

}  // namespace vbs
