// Binding and calling the program's functions.
#include "plugins/camera/darevirhost.h"

#include <QtWidgets/QWidget>
#include <vector>

namespace darevir {

namespace {

// Views the string as the zero-terminated char16_t text the program takes, without a copy. The
// pointer lasts only while that QString lives unchanged, so use it within the same call and don't
// store it.
const char16_t *text(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }

template <typename Fn>
void bindOne(Fn &fn, const HostResolver &resolve, const char *name) {
  // Nothing checks the cast: the signature declared in DareVirHost must match the program's
  // function exactly. An empty resolver or an unknown name leaves null, which the callers test.
  fn = reinterpret_cast<Fn>(resolve ? resolve(name) : nullptr);
}

// A text the program copies into a buffer: the first call asks for its length, so that nothing is
// cut.
template <typename Call>
QString fetch(Call call) {
  // The returned length doesn't count the terminator: for 5 characters the buffer holds 6, and 6
  // is the size passed to the second call.
  const int length = call(nullptr, 0);
  if (length <= 0) return QString();
  std::vector<char16_t> buffer(std::size_t(length) + 1, 0);
  call(buffer.data(), int(buffer.size()));
  // fromUtf16 reads up to a zero, so one is forced at the end even if the second call filled the
  // whole buffer.
  buffer.back() = 0;
  return QString::fromUtf16(buffer.data());
}

}  // namespace

void DareVirHost::bind(HostResolver resolver) {
  // From here on the name resolve means the member; the parameter has been moved from and must not
  // be used for the lookups below.
  resolve = std::move(resolver);
  bindOne(setPictureComment, resolve, "SetPictureComment");
  bindOne(setPictureCField, resolve, "SetPictureCField");
  bindOne(getProfileString, resolve, "GetMyProfileString");
  bindOne(loadString, resolve, "MyLoadString");
}

QString DareVirHost::profileString(const QString &section, const QString &key, const QString &defaultValue) const {
  if (!getProfileString) return defaultValue;
  return fetch([&](char16_t *buffer, int size) {
    // The default goes to the program too, which applies it for a missing key. A length of 0 from
    // the program yields an empty string, not the default.
    return getProfileString(text(section), text(key), text(defaultValue), buffer, size);
  });
}

QString DareVirHost::programText(unsigned id) const {
  if (!loadString) return QString();
  return fetch([&](char16_t *buffer, int size) { return loadString(id, buffer, size); });
}

bool DareVirHost::writeProfileString(const QString &section, const QString &key, const QString &value) const {
  auto write = reinterpret_cast<int (*)(const char16_t *, const char16_t *, const char16_t *)>(
      resolve ? resolve("WriteMyProfileString") : nullptr);
  return write && write(text(section), text(key), text(value)) != 0;
}

bool DareVirHost::canWriteProfile() const { return resolve && resolve("WriteMyProfileString"); }

void DareVirHost::localiseDialog(QWidget *dialog, int dialogId) const {
  auto localise = reinterpret_cast<void (*)(void *, int)>(resolve ? resolve("InitDlgBoxText") : nullptr);
  if (localise && dialog) localise(dialog, dialogId);
}

}  // namespace darevir
