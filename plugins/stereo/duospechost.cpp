// Binding and calling the program's functions.
#include "plugins/stereo/duospechost.h"

#include <QtWidgets/QWidget>
#include <vector>

namespace {

// Keeps one table of the program's function pointers, filled by BindDuospecHost, and puts a
// wrapper with a null test in front of each. Before binding, or where the resolver gave null, the
// wrappers fall back to the default, an empty text, false, null or no action. Strings go out as
// pointers into the QString's own UTF-16 data, so such a pointer holds only while that QString
// lives unchanged.
const char16_t *text(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }

}  // namespace

DuospecHost &Host() {
  static DuospecHost host;
  return host;
}

void BindDuospecHost(const std::function<void *(const char *name)> &resolve) {
  DuospecHost &h = Host();
  h = DuospecHost();
  // The table has just been emptied, so an empty resolver leaves every pointer null; calling an
  // empty std::function would throw.
  if (!resolve) return;
  BindHostFunction(h.getProfileString, resolve, "GetMyProfileString");
  BindHostFunction(h.writeProfileString, resolve, "WriteMyProfileString");
  BindHostFunction(h.getAppDispatch, resolve, "GetAppDispatch");
  BindHostFunction(h.getPictureCField, resolve, "GetPictureCField");
  BindHostFunction(h.loadString, resolve, "MyLoadString");
  BindHostFunction(h.initDlgBoxText, resolve, "InitDlgBoxText");
  BindHostFunction(h.trace, resolve, "Trace");
}

QString HostProfileString(const QString &section, const QString &key, const QString &defaultValue) {
  auto get = Host().getProfileString;
  if (!get) return defaultValue;
  // The first call asks for the length, so that no value is ever cut.
  const int length = get(text(section), text(key), text(defaultValue), nullptr, 0);
  if (length <= 0) return QString();
  // One unit more than the length, for the terminator: a text of 5 units gets a buffer of 6, and 6
  // is the size passed on.
  std::vector<char16_t> buffer(std::size_t(length) + 1, 0);
  get(text(section), text(key), text(defaultValue), buffer.data(), int(buffer.size()));
  // Ends the text even if the second call filled the whole buffer, since fromUtf16 without a
  // length reads up to a zero.
  buffer.back() = 0;
  return QString::fromUtf16(buffer.data());
}

bool HostWriteProfileString(const QString &section, const QString &key, const QString &value) {
  auto write = Host().writeProfileString;
  if (!write) return false;
  // Null and empty differ here: text() of a null QString still points at a terminator, so removing
  // a key needs the explicit nullptr.
  return write(text(section), text(key), value.isNull() ? nullptr : text(value)) != 0;
}

bool HostCanWriteProfile() { return Host().writeProfileString != nullptr; }

QString HostLoadString(unsigned id) {
  auto load = Host().loadString;
  if (!load) return QString();
  const int length = load(id, nullptr, 0);
  if (length <= 0) return QString();
  std::vector<char16_t> buffer(std::size_t(length) + 1, 0);
  load(id, buffer.data(), int(buffer.size()));
  buffer.back() = 0;
  return QString::fromUtf16(buffer.data());
}

bool HostCanLocalise() { return Host().initDlgBoxText != nullptr; }

void HostLocaliseDialog(QWidget *dialog, int dialogId) {
  if (Host().initDlgBoxText && dialog) Host().initDlgBoxText(dialog, dialogId);
}

bool HostPictureField(MyPicture *picture, const QString &name, QString *value) {
  auto get = Host().getPictureCField;
  if (!get || !picture || name.isEmpty()) return false;
  // The program copies as wcsncpy does: a text that fills the buffer has no terminator.
  char16_t buffer[64] = {};
  // Offering 63 of the 64 units keeps the last one at its initial zero, which ends a text that
  // fills the rest. Any answer but 1 counts as no value and leaves `value` untouched.
  if (get(picture, text(name), buffer, 63) != 1) return false;
  if (value) *value = QString::fromUtf16(buffer);
  return true;
}

void HostTrace(const QString &message) {
  if (Host().trace) Host().trace(text(message), u"QPX_Duospec", 0, 0);
}

AutoDispatch *HostApplication() {
  return Host().getAppDispatch ? static_cast<AutoDispatch *>(Host().getAppDispatch(0)) : nullptr;
}
