// The program's functions the stereo plug-in calls, bound by name on the host handle that QPX_Init
// receives (or, in the tests, on the test program): the profile, the language texts, the dialog
// localiser, custom-field values, the log and the application's automation object. Each may be
// missing in a host; every caller goes through the wrappers below, which then do nothing or give
// the default.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>

class MyPicture;
class QWidget;
class AutoDispatch;

struct DuospecHost {
  int (*getProfileString)(const char16_t *, const char16_t *, const char16_t *, char16_t *, int) = nullptr;
  int (*writeProfileString)(const char16_t *, const char16_t *, const char16_t *) = nullptr;
  void *(*getAppDispatch)(int) = nullptr;
  int (*getPictureCField)(MyPicture *, const char16_t *, char16_t *, int) = nullptr;
  int (*loadString)(unsigned, char16_t *, int) = nullptr;
  void (*initDlgBoxText)(void *, int) = nullptr;
  void (*trace)(const char16_t *, const char16_t *, std::uint32_t, int) = nullptr;
};

// Binds one function of the host by name through the resolver: null when the host has none.
template <typename Fn>
void BindHostFunction(Fn &fn, const std::function<void *(const char *name)> &resolve, const char *name) {
  fn = reinterpret_cast<Fn>(resolve(name));
}

// The bound functions (all null until BindDuospecHost).
DuospecHost &Host();
// Binds every function through the resolver (a name to an address, null when missing).
void BindDuospecHost(const std::function<void *(const char *name)> &resolve);

// A text of the profile, whatever its length; the default when the key is missing.
QString HostProfileString(const QString &section, const QString &key, const QString &defaultValue);
// Writes a text; a null value removes the key. False when the host cannot write.
bool HostWriteProfileString(const QString &section, const QString &key, const QString &value);
bool HostCanWriteProfile();
// The program's text of that id (its language file first); empty when it has none.
QString HostLoadString(unsigned id);
bool HostCanLocalise();
void HostLocaliseDialog(QWidget *dialog, int dialogId);
// The value of the picture's custom field of that name, or nothing.
bool HostPictureField(MyPicture *picture, const QString &name, QString *value);
// A line in the program's log under the plug-in's tag (when the program keeps a log).
void HostTrace(const QString &message);
// The application's automation object without an added reference; null without one.
AutoDispatch *HostApplication();
