// The entry points of the stereo plug-in QPX_Duospec, and the movable-memory functions its
// packed-bitmap code allocates with: the program's own, bound through the host handle, so that
// every bitmap the plug-in hands over lives in the program's allocator.
#include <dlfcn.h>

#include <QtCore/QString>
#include <QtWidgets/QWidget>
#include <cstring>
#include <exception>

#include "automation/pluginhost/qpx.h"
#include "plugins/stereo/duospecapp.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/duospectexts.h"

namespace {

// Forwards the plug-in's C entry points to the one CDuospecApp object, turning the caller's raw
// text pointers into QString and back. QPX_Init has to run first: it looks up six memory functions
// through the host handle and stores them in g_memory, and the Global functions below pass their
// calls on to these. The entry points that run commands, pictures and events catch exceptions, so
// that none of theirs crosses the C boundary into the program.
struct HostMemory {
  HGLOBAL (*alloc)(unsigned, std::size_t) = nullptr;
  HGLOBAL (*reAlloc)(HGLOBAL, std::size_t, unsigned) = nullptr;
  void *(*lock)(HGLOBAL) = nullptr;
  int (*unlock)(HGLOBAL) = nullptr;
  std::size_t (*size)(HGLOBAL) = nullptr;
  HGLOBAL (*free)(HGLOBAL) = nullptr;
} g_memory;

QString fromCaller(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

// Copies a text into a caller's buffer of `size` characters, always terminated.
int copyOut(const QString &text, char16_t *buffer, int size) {
  // Without a usable buffer nothing is written and the caller only learns the length.
  if (!buffer || size <= 0) return int(text.size());
  // One place is held back for the terminator. A text of 10 characters and a buffer of 4 copy 3
  // characters and a 0, yet the result is still 10, which tells the caller that the text was cut.
  const int n = int(std::min<qsizetype>(text.size(), size - 1));
  std::memcpy(buffer, text.utf16(), std::size_t(n) * sizeof(char16_t));
  buffer[n] = 0;
  return int(text.size());
}

// The result text of the last command, kept until the next one.
std::u16string &resultText() {
  // Static, because QPX_GetResult hands out a pointer into it. The next call of that function
  // assigns a new text, so the pointer is good only until then.
  static std::u16string text;
  return text;
}

}  // namespace

// The movable-memory functions of this library: the program's.
extern "C" {
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) { return g_memory.alloc ? g_memory.alloc(flags, bytes) : nullptr; }
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags) {
  return g_memory.reAlloc ? g_memory.reAlloc(block, bytes, flags) : nullptr;
}
void *GlobalLock(HGLOBAL block) { return g_memory.lock ? g_memory.lock(block) : nullptr; }
int GlobalUnlock(HGLOBAL block) { return g_memory.unlock ? g_memory.unlock(block) : 0; }
std::size_t GlobalSize(HGLOBAL block) { return g_memory.size ? g_memory.size(block) : 0; }
// Unbound, it returns the block itself, which by the GlobalFree convention means that nothing was
// freed; null would report success.
HGLOBAL GlobalFree(HGLOBAL block) { return g_memory.free ? g_memory.free(block) : block; }
}

QPX_EXPORT int QPX_GetString(unsigned id, char16_t *buffer, int bufferSize) {
  const QString text = duospec::Text(id);
  if (text.isEmpty()) return 0;
  return copyOut(text, buffer, bufferSize);
}

QPX_EXPORT int QPX_Init(void *hostHandle) {
  try {
    // The handle is captured by value, so a copy of this function still works after QPX_Init has
    // returned.
    const std::function<void *(const char *)> resolve = [hostHandle](const char *name) {
      return dlsym(hostHandle, name);
    };
    BindHostFunction(g_memory.alloc, resolve, "GlobalAlloc");
    BindHostFunction(g_memory.reAlloc, resolve, "GlobalReAlloc");
    BindHostFunction(g_memory.lock, resolve, "GlobalLock");
    BindHostFunction(g_memory.unlock, resolve, "GlobalUnlock");
    BindHostFunction(g_memory.size, resolve, "GlobalSize");
    BindHostFunction(g_memory.free, resolve, "GlobalFree");
    // Comes after the bindings, so that an allocation made during Init already reaches the
    // program's allocator.
    CDuospecApp::Instance().Init(resolve);
  } catch (...) {
  }
  return 1;
}

QPX_EXPORT int QPX_Setup(void *, void *parentWindow) {
  try {
    return CDuospecApp::Instance().Setup(static_cast<QWidget *>(parentWindow));
  } catch (...) {
    return 0;
  }
}

QPX_EXPORT int QPX_GetState() { return 0; }

QPX_EXPORT const char16_t *QPX_GetResult() {
  resultText() = CDuospecApp::Instance().ResultText().toStdU16String();
  return resultText().c_str();
}

QPX_EXPORT int QPX_Execute(int, const char16_t *command, char16_t *buffer) {
  // Emptied before anything can fail, so a command that throws or has no answer leaves an empty
  // string. The size is not passed in: the buffer must hold kExecuteBufferSize characters.
  if (buffer) buffer[0] = 0;
  try {
    QString answer;
    CDuospecApp::Instance().Execute(fromCaller(command), &answer);
    if (buffer && !answer.isEmpty()) copyOut(answer, buffer, qpx::kExecuteBufferSize);
  } catch (...) {
  }
  return 0;
}

QPX_EXPORT HGLOBAL QPX_ProcessPicture(CQuirvelDoc *, MyPicture *picture, const char16_t *path, HGLOBAL dib) {
  try {
    return CDuospecApp::Instance().ProcessPicture(picture, fromCaller(path), dib);
  } catch (...) {
    return nullptr;
  }
}

QPX_EXPORT int QPX_BeforeShow(CQuirvelDoc *, MyPicture *picture, const char16_t *path, std::uint32_t flags) {
  try {
    CDuospecApp::Instance().BeforeShow(picture, fromCaller(path), flags);
  } catch (...) {
  }
  return 0;
}

QPX_EXPORT int FilterDllMsg(QpxMessage *message) {
  if (!message) return 0;
  try {
    return CDuospecApp::Instance().FilterEvent(message->eventType, message->receiver == nullptr) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

QPX_EXPORT void ProcessDllIdle() {
  try {
    CDuospecApp::Instance().Idle();
  } catch (...) {
  }
}
