// Functions the program exports to plug-ins by their plain names, with C linkage. Every string is
// UTF-16 (char16_t), zero-terminated, and stays the caller's.
//
// Buffer rule of GetMyProfileString and MyLoadString: the size is the buffer's length in
// characters, the terminating zero included. The text is copied whole when it fits; otherwise as
// much as fits (never half a surrogate pair) is copied. The buffer is always terminated when its
// size is at least 1. The result is the text's full length in characters, without the zero, so a
// result of size or more means the text was cut; a null buffer or a size of 0 asks only for the
// length.
#pragma once

#include <cstdint>

class CQuirvelDoc;
class CView;
class MyPicture;
class QString;

// Installs what GetAppDispatch hands out: the application's automation object, with a reference
// added when asked. Without it the automation server is asked.
void SetAppDispatchSource(void *(*source)(bool addReference));

// Copies a text into a caller's buffer under the buffer rule above; returns the text's length.
int CopyToCallerBuffer(const QString &text, char16_t *buffer, int bufferSize);
// A caller's zero-terminated text; null reads as the empty text.
QString FromCallerText(const char16_t *text);

extern "C" {

// The application's automation object, with a reference added when addRef is non-zero; null while
// the program has no automation server.
void *GetAppDispatch(int addRef);
// The main window (its QWidget), and the active view with its album and current picture (each
// null when there is none). Returns 1.
int GetContext(void **mainWindow, CQuirvelDoc **album, CView **view, MyPicture **picture);

// The profile: a text (its default when absent), a number (its default when absent; leading
// digits of a text), and a write (a null value removes the key, a null key the section; 0 on
// failure).
int GetMyProfileString(const char16_t *section, const char16_t *key, const char16_t *defaultValue, char16_t *buffer,
                       int bufferSize);
int GetMyProfileInt(const char16_t *section, const char16_t *key, int defaultValue);
int WriteMyProfileString(const char16_t *section, const char16_t *key, const char16_t *value);

// A text of the program by id, the language file first.
int MyLoadString(unsigned id, char16_t *buffer, int bufferSize);

// A line in the program's log (when the log is on): message, module tag or null, error code and
// the kind of its text (0 system error texts).
void Trace(const char16_t *message, const char16_t *module, std::uint32_t errorCode, int errorKind);

}  // extern "C"
