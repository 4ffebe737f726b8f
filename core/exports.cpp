// The functions exported to plug-ins (see exports.h for the buffer rule).
#include "core/exports.h"

#include <QtCore/QString>

#include "core/app.h"
#include "core/docview.h"
#include "platform/profilestore.h"

namespace {
// While this is null, GetAppDispatch asks the automation server.
void *(*g_appDispatchSource)(bool) = nullptr;
}  // namespace

void SetAppDispatchSource(void *(*source)(bool addReference)) { g_appDispatchSource = source; }

QString FromCallerText(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

// The return value is the full length, not the number copied: "Album" with a size of 4 gives "Alb"
// plus the zero and returns 5.
int CopyToCallerBuffer(const QString &text, char16_t *buffer, int bufferSize) {
  const int length = int(std::min<qsizetype>(text.size(), INT32_MAX));
  if (!buffer || bufferSize <= 0) return length;
  int n = std::min(length, bufferSize - 1);
  // Example: "a" followed by a surrogate pair has length 3. With a size of 3, n starts at 2 and
  // would end on the high half, so it drops to 1 and only "a" is copied.
  if (n > 0 && n < length && text[n - 1].isHighSurrogate()) --n;  // never split a surrogate pair
  for (int i = 0; i < n; ++i) buffer[i] = text[i].unicode();
  buffer[n] = 0;
  return length;
}

extern "C" {

// An installed source has the last word: if it returns null, the server is not tried.
void *GetAppDispatch(int addRef) {
  if (g_appDispatchSource) return g_appDispatchSource(addRef != 0);
  AutomationServer *server = Services().automationServer;
  return server ? server->GetAppDispatch(addRef != 0) : nullptr;
}

// Each out pointer may be null. The others are set to null before the first return, so a caller
// never reads stale values when no view is active. A view without a document is reported alone,
// with no album or picture.
int GetContext(void **mainWindow, CQuirvelDoc **album, CView **view, MyPicture **picture) {
  if (mainWindow) *mainWindow = g_pMainFrame ? static_cast<void *>(g_pMainFrame->GetWindow()) : nullptr;
  if (album) *album = nullptr;
  if (view) *view = nullptr;
  if (picture) *picture = nullptr;
  CView *active = g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr;
  if (!active) return 1;
  if (view) *view = active;
  if (CDocument *doc = active->GetDocument()) {
    if (album) *album = doc->AsAlbum();
    if (picture) *picture = active->GetCurrentPicture();
  }
  return 1;
}

int GetMyProfileString(const char16_t *section, const char16_t *key, const char16_t *defaultValue, char16_t *buffer,
                       int bufferSize) {
  const QString value =
      theApp.GetProfileString(FromCallerText(section), FromCallerText(key), FromCallerText(defaultValue));
  return CopyToCallerBuffer(value, buffer, bufferSize);
}

int GetMyProfileInt(const char16_t *section, const char16_t *key, int defaultValue) {
  return theApp.GetProfileInt(FromCallerText(section), FromCallerText(key), defaultValue);
}

// The order of the tests decides what is removed: a null key drops the whole section, whatever the
// value. An empty value is not null, so it is written and does not remove the key.
int WriteMyProfileString(const char16_t *section, const char16_t *key, const char16_t *value) {
  if (!section || !*section) return 0;
  ProfileStore &store = ProfileStore::instance();
  if (!key) return store.removeSection(FromCallerText(section)) ? 1 : 0;
  if (!value) return store.removeKey(FromCallerText(section), FromCallerText(key)) ? 1 : 0;
  return store.writeString(FromCallerText(section), FromCallerText(key), FromCallerText(value)) ? 1 : 0;
}

// An id above INT32_MAX would turn negative in the cast, so it gives the empty text and a length
// of 0.
int MyLoadString(unsigned id, char16_t *buffer, int bufferSize) {
  return CopyToCallerBuffer(id <= unsigned(INT32_MAX) ? theApp.LoadString(int(id)) : QString(), buffer, bufferSize);
}

void Trace(const char16_t *message, const char16_t *module, std::uint32_t errorCode, int errorKind) {
  theApp.WriteLog(FromCallerText(message), FromCallerText(module), errorCode, errorKind);
}

}  // extern "C"
