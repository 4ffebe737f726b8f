// Fake automation objects for the script tests and the benchmark: a picture-like object with
// string and number properties and a method with an out argument, a collection of them that
// enumerates, a list that only has Count and Item, and a script site that records and answers
// message boxes and prompts.
#pragma once

#include <QtCore/QStringList>
#include <deque>
#include <functional>

#include "automation/autoerror.h"
#include "automation/automembertable.h"
#include "automation/scriptengine.h"

namespace fakeauto {

// The order of the rows fixes the ids: the first is 1, and FakeItem::call switches on these
// numbers, so a new row belongs at the end or the cases must move with it. defaultMember 1 makes
// sName the value of an item used as text. Items made by the collection and by the site's
// createObject share this one table.
inline const AutoMemberTable &itemTable() {
  static const AutoMemberTable table(
      {
          {QStringLiteral("sName"), AutoMemberKind::Property, AutoType::String, {}},
          {QStringLiteral("sFileName"), AutoMemberKind::Property, AutoType::String, {}},
          {QStringLiteral("nWidth"), AutoMemberKind::Property, AutoType::Long, {}},
          {QStringLiteral("num"), AutoMemberKind::ReadOnly, AutoType::Long, {}},
          {QStringLiteral("Describe"), AutoMemberKind::Method, AutoType::String, {AutoType::String, AutoType::Variant}},
          {QStringLiteral("GetSize"), AutoMemberKind::Method, AutoType::Bool, {AutoType::Variant, AutoType::Variant}},
          {QStringLiteral("Started"), AutoMemberKind::Method, AutoType::Void, {}},
      },
      /*defaultMember=*/1);
  return table;
}

class FakeItem : public TableDispatch {
 public:
  FakeItem(QString name, QString file, int width, int num)
      : TableDispatch(itemTable()), name(std::move(name)), file(std::move(file)), width(width), number(num) {}
  QString typeName() const override { return QStringLiteral("FakeItem"); }
  QString name, file;
  int width;
  int number;
  // Called in the middle of the script's call to Started, so it must return for the script to go
  // on.
  std::function<void()> onStarted;

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override {
    // An assignment may come as a plain put or as a put of a reference; both carry the new value
    // in args[0].
    const bool put = kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef);
    switch (id) {
      case 1:
        if (put) name = args[0].stringValue();
        return put ? AutoVariant() : AutoVariant(name);
      case 2:
        if (put) file = args[0].stringValue();
        return put ? AutoVariant() : AutoVariant(file);
      case 3:
        if (put) width = args[0].longValue();
        return put ? AutoVariant() : AutoVariant::fromLong(width);
      case 4:
        // Has no branch for writes: the table marks the member read-only, and a script that
        // assigns 99 still reads the old number.
        return AutoVariant::fromLong(number);
      case 5: {
        QString s = args[0].stringValue() + u' ' + name;
        // Missing means left out: Describe('b') ends after the name, while an undefined that was
        // passed adds a space and an empty text.
        if (!args[1].isMissing()) s += u' ' + args[1].toString();
        return AutoVariant(s);
      }
      case 6:
        return AutoVariant(false);
      case 7:
        if (onStarted) onStarted();
        return AutoVariant();
      default:
        throw AutoError(autoerr::kNoSuchMember);
    }
  }
};

// GetSize writes through its arguments when they are references to script variables.
class FakeSizedItem : public FakeItem {
 public:
  using FakeItem::FakeItem;
  // Overrides invoke instead of call, to answer GetSize before the base class handles the
  // arguments. A width of 641 writes 641 and 320, as the halving drops the remainder.
  AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) override {
    if (id == 6 && args.size() == 2) {
      if (args[0].isByRef()) args[0].value() = AutoVariant::fromLong(width);
      if (args[1].isByRef()) args[1].value() = AutoVariant::fromLong(width / 2);
      return AutoVariant(args[0].isByRef());
    }
    return FakeItem::invoke(id, kind, args);
  }
};

inline const AutoMemberTable &collectionTable() {
  static const AutoMemberTable table({
      {QStringLiteral("Count"), AutoMemberKind::ReadOnly, AutoType::Long, {}},
      {QStringLiteral("Item"), AutoMemberKind::Method, AutoType::Object, {AutoType::Long}},
  });
  return table;
}

// Items made per request, as the program's picture wrappers are. withEnumerator: For Each uses
// the collection's enumerator, else Count and Item.
class FakeCollection : public TableDispatch {
 public:
  FakeCollection(int count, bool withEnumerator) : TableDispatch(collectionTable()), m_count(count), m_enum(withEnumerator) {}
  QString typeName() const override { return QStringLiteral("FakeCollection"); }
  // Counts requests, not distinct items: asking for item 1 twice adds 2.
  int made = 0;

  // Item 3 is Picture 3 with /photos/img_00003.jpg, width 30 and number 3. As a new object is made
  // per call, two requests for one index are not equal in a script.
  AutoObject item(int i) {
    ++made;
    return AutoObject(new FakeItem(QStringLiteral("Picture %1").arg(i), QStringLiteral("/photos/img_%1.jpg").arg(i, 5, 10, QLatin1Char('0')), i * 10, i));
  }
  std::unique_ptr<AutoEnumerator> enumerate() override {
    if (!m_enum) return nullptr;
    struct Enum : AutoEnumerator {
      FakeCollection *c;
      // Keeps the collection alive while an enumeration goes on, since c alone is a plain pointer.
      AutoObject hold;
      int next_ = 1;
      bool next(AutoVariant &out) override {
        if (next_ > c->m_count) return false;
        out = AutoVariant(c->item(next_++));
        return true;
      }
    };
    auto e = std::make_unique<Enum>();
    e->c = this;
    e->hold = AutoObject(this);
    return e;
  }

 protected:
  AutoVariant call(int id, unsigned, std::span<AutoVariant> args) override {
    if (id == 1) return AutoVariant::fromLong(m_count);
    // Ids other than 1 are taken as Item. The index runs from 1, so 0 is out of range.
    const int i = args[0].longValue();
    if (i < 1 || i > m_count) throw AutoError(autoerr::kSubscriptOutOfRange);
    return AutoVariant(item(i));
  }

 private:
  int m_count;
  bool m_enum;
};

struct RecordingSite : ScriptSite {
  struct Box {
    QString prompt;
    int buttons;
    QString title;
  };
  std::vector<Box> boxes;
  // Used up from the front; once empty, a message box answers 1.
  std::deque<int> answers;
  // A queued nullopt is passed on as no answer, which differs from an empty text; with nothing
  // queued the default text comes back.
  std::deque<std::optional<QString>> inputs;
  std::vector<ScriptError> errors;
  QStringList prompts;

  int messageBox(const QString &prompt, int buttons, const QString &title) override {
    boxes.push_back({prompt, buttons, title});
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<QString> inputBox(const QString &prompt, const QString &, const QString &defaultText) override {
    prompts << prompt;
    if (inputs.empty()) return defaultText;
    auto a = inputs.front();
    inputs.pop_front();
    return a;
  }
  // Knows one name, in any case; other names give an empty AutoObject, which the JScript tests see
  // as error 429.
  AutoObject createObject(const QString &progId) override {
    if (progId.compare(QStringLiteral("Quirvel.Item"), Qt::CaseInsensitive) == 0)
      return AutoObject(new FakeItem(QStringLiteral("made"), QString(), 1, 0));
    return AutoObject();
  }
  void scriptError(const ScriptError &e) override { errors.push_back(e); }
};

}  // namespace fakeauto
