// The classes behind automation/objects/autoobjects.h, shared by the files that implement them.
#pragma once

#include <QtCore/QPointer>
#include <optional>

#include "automation/autoerror.h"
#include "automation/automembertable.h"
#include "automation/objects/autoclasses.h"
#include "automation/objects/autoobjects.h"
#include "core/albumdoc.h"
#include "core/picturehandle.h"

class QuirvelXtension;

namespace autoobj {

// The object of the open full-screen window; Nothing while no show runs.
AutoObject FullScreenViewObject();

// The application's PlaySound: a sound file or a system sound by its alias, with the flags of the
// system's call (autosound.cpp).
bool PlaySoundForScript(const QString &sound, std::uint32_t flags);

inline bool isPut(unsigned kind) { return kind & (autoinvoke::kPropertyPut | autoinvoke::kPropertyPutRef); }
inline AutoVariant boolResult(bool value) { return AutoVariant(value); }
inline AutoVariant longResult(std::int64_t value) { return AutoVariant::fromLong(std::int32_t(value)); }
inline AutoVariant shortResult(int value) { return AutoVariant::fromInteger(std::int16_t(value)); }
// A text property: the value, or the new value stored.
AutoVariant textMember(QString &field, unsigned kind, std::span<AutoVariant> args);
// A 32-bit property of any integer field.
template <typename Int>
AutoVariant intMember(Int &field, unsigned kind, std::span<AutoVariant> args) {
  if (isPut(kind)) {
    field = Int(args[0].toLong());
    return AutoVariant();
  }
  return longResult(std::int64_t(field));
}
// A BOOL property stored as a number: writes store 1 or 0.
template <typename Int>
AutoVariant boolMember(Int &field, unsigned kind, std::span<AutoVariant> args) {
  if (isPut(kind)) {
    field = args[0].toBool() ? 1 : 0;
    return AutoVariant();
  }
  return boolResult(field != 0);
}

// What a member of an object that holds nothing any more answers: an empty text, Nothing, FALSE,
// a zero date, or the number given (0, or -1 for members that count positions); writes change
// nothing.
AutoVariant emptyResult(const AutoMember &member, unsigned kind, std::int32_t number = 0);

// In the album viewer, the answer of a member that would change an album or a file there (it does
// nothing); none for every other member, and always in the main program.
std::optional<AutoVariant> ViewerMemberAnswer(const AutoMemberTable &table, int id, unsigned kind);

// The optional integer argument of members that take a VARIANT: its value when it is a 16- or
// 32-bit integer, the default otherwise (also when it was left out).
int integerArgument(const AutoVariant &value, int otherwise);

// Members that act as the program's own AddRef and Release: a client may release only what it
// added through them, so that no script can free an object it still holds.
class ClientReferences {
 public:
  int add(const AutoDispatch &object) {
    object.addRef();
    ++m_added;
    return object.refCount();
  }
  int release(const AutoDispatch &object) {
    if (m_added == 0) return object.refCount();
    --m_added;
    const int left = object.refCount() - 1;
    object.release();
    return left;
  }

 private:
  int m_added = 0;
};

class AutoRect final : public TableDispatch {
 public:
  AutoRect(int x, int y, int w, int h) : TableDispatch(RectangleMemberTable()), x(x), y(y), w(w), h(h) {}
  QString typeName() const override { return QStringLiteral("Rect"); }
  RECT corners() const { return RECT{x, y, x + w, y + h}; }
  std::int32_t x, y, w, h;

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;
};
// The rectangle object an argument holds, or null for Nothing and other objects.
AutoRect *rectOf(const AutoVariant &value);

class AutoPicture final : public TableDispatch {
 public:
  explicit AutoPicture(MyPicture *picture) : TableDispatch(PictureMemberTable()), m_handle(picture) {}
  QString typeName() const override { return QStringLiteral("Picture"); }
  MyPicture *picture() const;
  // Its picture left the album (or the album closed): other programs are told it is gone.
  bool isGone() const override { return !picture(); }
  // The object of a picture next to this one's in its album's list (its next or previous one),
  // which is on the list too: the object starts with it found.
  AutoObject neighbour(MyPicture *picture) const;
  // After the album deleted the picture through this object.
  void forget() {
    m_handle = PictureHandle();
    m_found = nullptr;
  }

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;

 private:
  AutoVariant property(MyPicture &p, int id, unsigned kind, std::span<AutoVariant> args);
  AutoVariant method(MyPicture &p, int id, std::span<AutoVariant> args);
  PictureHandle m_handle;
  // The entry the handle last found and the album's id-index generation then: a script reads
  // several members of one picture in a row, and each read would otherwise look it up again.
  mutable MyPicture *m_found = nullptr;
  mutable std::uint64_t m_foundGeneration = 0;
};
AutoPicture *pictureObjectOf(const AutoVariant &value);
// What a picture object holds answers when it holds nothing.
AutoVariant emptyPictureResult(int id, unsigned kind);

class AutoKeyword final : public TableDispatch {
 public:
  AutoKeyword(CQuirvelDoc *album, FieldDef *def, bool customField)
      : TableDispatch(KeywordMemberTable()), m_album(album), m_def(def), m_id(def->nKeyID), m_custom(customField) {}
  QString typeName() const override { return QStringLiteral("Keyword"); }
  // The definition, while it is still in its album's list.
  FieldDef *definition() const;
  CQuirvelDoc *album() const { return m_album; }
  bool isCustomField() const { return m_custom; }

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;

 private:
  QPointer<CQuirvelDoc> m_album;
  FieldDef *m_def;
  std::uint16_t m_id;
  bool m_custom;
};
AutoKeyword *keywordObjectOf(const AutoVariant &value);

class AutoPlugin final : public TableDispatch {
 public:
  explicit AutoPlugin(QuirvelXtension *plugin) : TableDispatch(PluginMemberTable()), m_plugin(plugin) {}
  QString typeName() const override { return QStringLiteral("QPX"); }

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;

 private:
  // The plug-in while it is still in the application's list.
  QuirvelXtension *plugin() const;
  QuirvelXtension *m_plugin;
};

class AutoAlbum final : public TableDispatch {
 public:
  explicit AutoAlbum(CQuirvelDoc *album) : TableDispatch(AlbumMemberTable()), m_album(album) {}
  ~AutoAlbum() override;
  QString typeName() const override { return QStringLiteral("Album"); }
  // The album, until it closes (its contents go at once, the record itself a little later).
  CQuirvelDoc *album() const { return m_closed ? nullptr : m_album.data(); }
  void markClosed() { m_closed = true; }

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;

 private:
  bool m_closed = false;
  AutoVariant property(CQuirvelDoc &doc, int id, unsigned kind, std::span<AutoVariant> args);
  AutoVariant method(CQuirvelDoc &doc, int id, std::span<AutoVariant> args);
  QPointer<CQuirvelDoc> m_album;
  ClientReferences m_clientRefs;
};

}  // namespace autoobj
