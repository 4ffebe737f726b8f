// Small automation objects for the bus tests: an album-like object that hands out picture
// wrappers made per request (gone once their picture is deleted), echoes and names the type of
// what it is given, and fails on request; and a rectangle clients create.
#pragma once

#include <memory>

#include "automation/autoerror.h"
#include "automation/automembertable.h"

namespace dbustest {

// State shared between an album and the wrappers it hands out. Both sides hold the same
// shared_ptr, so a comment set through one wrapper shows up in another made for the same picture.
struct Record {
  QString file;
  QString comment;
  int w = 0;
  short kind = 0;
  bool selected = false;
  bool deleted = false;
};

// Ids are 1-based positions in this list: "x" is 1 and "h" is 4. TestRect::call() indexes v with
// id - 1, so reordering rows here changes which slot a name reaches.
inline const AutoMemberTable &rectTable() {
  static const AutoMemberTable table({
      {QStringLiteral("x"), AutoMemberKind::Property, AutoType::Long, {}},
      {QStringLiteral("y"), AutoMemberKind::Property, AutoType::Long, {}},
      {QStringLiteral("w"), AutoMemberKind::Property, AutoType::Long, {}},
      {QStringLiteral("h"), AutoMemberKind::Property, AutoType::Long, {}},
  });
  return table;
}

class TestRect : public TableDispatch {
 public:
  TestRect() : TableDispatch(rectTable()) { ++alive; }
  ~TestRect() override { --alive; }
  QString typeName() const override { return QStringLiteral("Rect"); }
  int v[4] = {0, 0, 0, 0};
  // Goes up in the constructor and down in the destructor, so it holds the number of rectangles
  // existing in the process, across tests. Compare it with an earlier reading rather than assuming
  // it starts at zero.
  static inline int alive = 0;

 protected:
  // A put stores first and then falls into the read, so both return the slot's current value. The
  // id is used as an index without a range check and has to come from rectTable(), 1 to 4.
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override {
    if (kind & autoinvoke::kPropertyPut) v[id - 1] = args[0].longValue();
    return AutoVariant::fromLong(v[id - 1]);
  }
};

// Row order is the contract with TestPicture::call(), whose case numbers are the 1-based positions
// here. A new row belongs at the end, with a matching case, or the later numbers shift.
inline const AutoMemberTable &pictureTable() {
  static const AutoMemberTable table(
      {
          {QStringLiteral("sComment"), AutoMemberKind::Property, AutoType::String, {}},
          {QStringLiteral("sFileName"), AutoMemberKind::Property, AutoType::String, {}},
          {QStringLiteral("w"), AutoMemberKind::Property, AutoType::Long, {}},
          {QStringLiteral("nKind"), AutoMemberKind::Property, AutoType::Short, {}},
          {QStringLiteral("bSelected"), AutoMemberKind::Property, AutoType::Bool, {}},
          {QStringLiteral("album"), AutoMemberKind::ReadOnly, AutoType::Object, {}},
          {QStringLiteral("rcCrop"), AutoMemberKind::Property, AutoType::Object, {}},
          {QStringLiteral("SetKeyword"), AutoMemberKind::Method, AutoType::Bool, {AutoType::String, AutoType::Bool}},
          {QStringLiteral("num"), AutoMemberKind::ReadOnly, AutoType::Long, {}},
      },
      /*defaultMember=*/2);
  return table;
}

// GetPicture makes a new one of these on each successful request. What goes into the record
// survives the wrapper, while crop and keywords belong to this wrapper alone and are absent from
// the next one made for the same picture.
class TestPicture : public TableDispatch {
 public:
  TestPicture(std::shared_ptr<Record> record, AutoDispatch *album, int num)
      : TableDispatch(pictureTable()), record(std::move(record)), album(album), num(num) {
    ++alive;
  }
  ~TestPicture() override { --alive; }
  QString typeName() const override { return QStringLiteral("Picture"); }
  // Reads the shared flag, so deleting a picture through one wrapper makes its other wrappers gone
  // too.
  bool isGone() const override { return record->deleted; }
  std::shared_ptr<Record> record;
  AutoObject album;
  AutoObject crop;
  QStringList keywords;
  // Position at the time of the request, not updated later. With three pictures, a wrapper made
  // for the third keeps 3 after the first is deleted, although GetPicture(2) now returns that
  // picture.
  int num;
  static inline int alive = 0;

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override {
    // Both put forms count, since rcCrop takes an object and an object assignment may arrive as a
    // put by reference. The property cases store first and then return the stored value.
    const bool put = kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef);
    Record &r = *record;
    switch (id) {
      case 1: if (put) r.comment = args[0].stringValue(); return AutoVariant(r.comment);
      case 2: if (put) r.file = args[0].stringValue(); return AutoVariant(r.file);
      case 3: if (put) r.w = args[0].longValue(); return AutoVariant::fromLong(r.w);
      case 4: if (put) r.kind = args[0].integerValue(); return AutoVariant::fromInteger(r.kind);
      case 5: if (put) r.selected = args[0].boolValue(); return AutoVariant(r.selected);
      case 6: return AutoVariant(album);
      case 7: if (put) crop = args[0].toObject(); return AutoVariant(crop);
      case 8:
        // Adding does not look for duplicates, but removing drops all equal entries: after adding
        // "a" twice, a single call with false leaves none. The result is true either way, even if
        // nothing matched.
        if (args[1].boolValue()) keywords << args[0].stringValue();
        else keywords.removeAll(args[0].stringValue());
        return AutoVariant(true);
      case 9: return AutoVariant::fromLong(num);
    }
    throw AutoError(autoerr::kNoSuchMember);
  }
};

// TestAlbum::call() switches on the 1-based position of these rows, from 1 for sAlbumTitle to 12
// for Touch, so rows and cases have to change together.
inline const AutoMemberTable &albumTable() {
  static const AutoMemberTable table(
      {
          {QStringLiteral("sAlbumTitle"), AutoMemberKind::Property, AutoType::String, {}},
          {QStringLiteral("nbPicture"), AutoMemberKind::ReadOnly, AutoType::Long, {}},
          {QStringLiteral("GetPicture"), AutoMemberKind::Method, AutoType::Object, {AutoType::Long}},
          {QStringLiteral("DeletePicture"), AutoMemberKind::Method, AutoType::Bool, {AutoType::Object}},
          {QStringLiteral("Echo"), AutoMemberKind::Method, AutoType::Variant, {AutoType::Variant}},
          {QStringLiteral("TypeOf"), AutoMemberKind::Method, AutoType::String, {AutoType::Variant}},
          {QStringLiteral("Fail"), AutoMemberKind::Method, AutoType::Void, {AutoType::Long}},
          {QStringLiteral("Scale"), AutoMemberKind::Method, AutoType::Double,
           {AutoType::Short, AutoType::Long, AutoType::Double, AutoType::Bool}},
          {QStringLiteral("IsSame"), AutoMemberKind::Method, AutoType::Bool, {AutoType::Object, AutoType::Object}},
          {QStringLiteral("dateCreated"), AutoMemberKind::Property, AutoType::Date, {}},
          {QStringLiteral("bLocked"), AutoMemberKind::ReadOnlyRefusing, AutoType::Bool, {}},
          {QStringLiteral("Touch"), AutoMemberKind::Method, AutoType::Void, {}},
      },
      /*defaultMember=*/1);
  return table;
}

class TestAlbum : public TableDispatch {
 public:
  explicit TestAlbum(int pictures) : TableDispatch(albumTable()) {
    // Counts from 1 so that file names match the numbers GetPicture takes: picture 3 starts as
    // img_3.jpg with width 300. A count of zero gives an empty album.
    for (int i = 1; i <= pictures; ++i) {
      auto r = std::make_shared<Record>();
      r->file = QStringLiteral("/photos/img_%1.jpg").arg(i);
      r->w = 100 * i;
      records.push_back(r);
    }
  }
  QString typeName() const override { return QStringLiteral("Album"); }
  QString title = QStringLiteral("Holidays");
  double created = 45000.5;
  int touched = 0;
  // Deleted records stay in here, flagged; counting and lookup go through live() instead.
  std::vector<std::shared_ptr<Record>> records;

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override {
    const bool put = kind & autoinvoke::kPropertyPut;
    switch (id) {
      case 1: if (put) title = args[0].stringValue(); return AutoVariant(title);
      case 2: return AutoVariant::fromLong(std::int32_t(live().size()));
      case 3: {
        const auto l = live();
        const int i = args[0].longValue();
        // Numbers run from 1 over the undeleted pictures only, so after the first of three is
        // deleted, GetPicture(1) yields img_2.jpg and GetPicture(3) is out of range. That gives an
        // empty object, not an error.
        if (i < 1 || i > int(l.size())) return AutoVariant(AutoObject());
        return AutoVariant(AutoObject(new TestPicture(l[std::size_t(i - 1)], this, i)));
      }
      case 4: {
        // The cast yields null both for an empty object and for one that is no picture, and these
        // return false. So does a second delete of the same picture, through whichever wrapper.
        auto *p = dynamic_cast<TestPicture *>(args[0].objectValue());
        if (!p || p->record->deleted) return AutoVariant(false);
        p->record->deleted = true;
        return AutoVariant(true);
      }
      case 5: return args[0].value();
      // An omitted argument is tested first so that it is reported as "Missing" instead of by its
      // type name.
      case 6: return AutoVariant(args[0].isMissing() ? QStringLiteral("Missing") : args[0].typeName());
      // The caller picks the error number, which lets a test send any number through the error
      // path.
      case 7: throw AutoError(args[0].longValue());
      // Uses four differently typed arguments at once: 2, 3, 1.5 and true give 9.0, while false as
      // the last one gives 0.0 whatever the others are.
      case 8: return AutoVariant(args[3].boolValue() ? args[0].integerValue() * args[1].longValue() * args[2].doubleValue() : 0.0);
      // Compares addresses, not pictures: two GetPicture(1) results are different wrappers and so
      // not the same, although they share a record.
      case 9: return AutoVariant(args[0].objectValue() == args[1].objectValue());
      case 10: if (put) created = args[0].dateValue(); return AutoVariant::fromDate(created);
      case 11: return AutoVariant(true);
      case 12: ++touched; return AutoVariant();
    }
    throw AutoError(autoerr::kNoSuchMember);
  }

 private:
  // Builds a fresh list per call, in the original order. The shared pointers are copied, not the
  // records, so changes made through the result reach the album.
  std::vector<std::shared_ptr<Record>> live() const {
    std::vector<std::shared_ptr<Record>> out;
    for (const auto &r : records)
      if (!r->deleted) out.push_back(r);
    return out;
  }
};

}  // namespace dbustest
