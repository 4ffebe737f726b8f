// The program's functions the camera plug-in calls, bound by name on the host handle that
// QPX_Init receives (in the tests, on the test program): custom-field values, the profile, the
// program's texts and its dialog localiser. Each may be missing in a host; the callers test.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>

class MyPicture;
class QWidget;

namespace darevir {

// A name to an address in the program, null when the program has no such function.
using HostResolver = std::function<void *(const char *name)>;

struct DareVirHost {
  // Bound by QPX_Init.
  void (*setPictureComment)(MyPicture *, const char16_t *) = nullptr;
  int (*setPictureCField)(MyPicture *, const char16_t *, const char16_t *, int) = nullptr;
  int (*getProfileString)(const char16_t *, const char16_t *, const char16_t *, char16_t *, int) = nullptr;
  int (*loadString)(unsigned, char16_t *, int) = nullptr;
  // Looked up when the set-up dialog opens and when it saves.
  HostResolver resolve;

  void bind(HostResolver resolver);

  // A text of the profile (the default when the key is missing); the default without the function.
  QString profileString(const QString &section, const QString &key, const QString &defaultValue) const;
  // The program's text of that id, empty when it has none.
  QString programText(unsigned id) const;
  // Writes a text into the profile; false without the function or when it fails.
  bool writeProfileString(const QString &section, const QString &key, const QString &value) const;
  bool canWriteProfile() const;
  // The program's texts of the dialog (its language file), when the program offers that.
  void localiseDialog(QWidget *dialog, int dialogId) const;
};

}  // namespace darevir
