// Loading the web publishing service library and calling it.
#include "publishing/publishweb.h"

#include <map>
#include <memory>
#include <vector>

#include "core/app.h"
#include "platform/dynlib.h"
#include "platform/messageservice.h"
#include "publishing/publishdlg.h"
#include "resources/ids.h"
#include "windows/quirvelview.h"

namespace {

// Keeps one path for the service library, loads the library at that path on demand and passes it
// the file lists as arrays of UTF-16 texts. RunWebPublishing ties this together: it loads first,
// and opens the dialog only when the library has its posting entry and there is a view to work on.
// The path has to be set before that, since an empty one counts as no library.
constexpr std::uint32_t kErrorTextLength = 260;

QString &LibraryPath() {
  static QString path;
  return path;
}

}  // namespace

QString SetWebPublishingLibraryPath(QString path) {
  std::swap(LibraryPath(), path);
  return path;
}

WebPublishingLibrary *LoadWebPublishingLibrary() {
  // Loaded once and kept: the service may hold its own state between two publications.
  struct Loaded {
    DynamicLibrary library;
    WebPublishingLibrary entries;
  };
  static std::map<QString, std::unique_ptr<Loaded>> loaded;
  const QString path = LibraryPath();
  if (path.isEmpty()) return nullptr;
  // Keyed by path, so a changed path gets a library of its own while earlier ones stay open and
  // the pointers handed out for them remain valid. A failed open leaves the slot empty, and the
  // next call tries again.
  std::unique_ptr<Loaded> &slot = loaded[path];
  if (!slot) {
    auto candidate = std::make_unique<Loaded>();
    if (!candidate->library.open(path)) return nullptr;
    candidate->entries.post = candidate->library.resolve<WpPostWFn>("WpPostW");
    candidate->entries.errorString = candidate->library.resolve<WpGetErrorStringWFn>("WpGetErrorStringW");
    slot = std::move(candidate);
  }
  return slot->entries.post ? &slot->entries : nullptr;
}

WebPublishResult PostToWebPublishing(WebPublishingLibrary &library, const QStringList &files, QWidget *owner) {
  std::vector<std::u16string> texts;
  texts.reserve(std::size_t(files.size()));
  for (const QString &f : files) texts.emplace_back(reinterpret_cast<const char16_t *>(f.utf16()), std::size_t(f.size()));
  std::vector<const char16_t *> paths;
  // These pointers lead into the strings' own buffers, so they are taken only once texts is
  // complete, and texts must live until post returns.
  for (const std::u16string &t : texts) paths.push_back(t.c_str());
  WebPublishResult result;
  result.code = library.post(owner, std::uint32_t(paths.size()), paths.data(), nullptr, nullptr, nullptr, nullptr, 0);
  char16_t buffer[kErrorTextLength] = {};
  std::uint32_t length = kErrorTextLength;
  if (library.errorString && library.errorString(result.code, buffer, &length) >= 0) {
    buffer[kErrorTextLength - 1] = 0;  // whatever the library wrote, the text ends in the buffer
    result.text = QString::fromUtf16(buffer);
  }
  return result;
}

int RunWebPublishing(CQuirvelView *view) {
  WebPublishingLibrary *library = LoadWebPublishingLibrary();
  if (!library) {
    MessageService::show(theApp.LoadString(ids::IDS_WEB_PUBLISHING_MISSING), theApp.messages().strCaptionError, mb::MB_OK,
                         view ? view->window() : nullptr);
    return -1;
  }
  if (!view) return 0;
  CPublishDlg dialog(view, library);
  dialog.DoModal();
  return 0;
}
