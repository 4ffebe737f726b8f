// What lies between the HTML view (CHtmlView) and the browser engine that draws its pages. The
// engine is a module of its own (windows/webengine/), loaded when the first page is shown, so
// that the program's start does not pay for loading it: the two meet only through these abstract
// classes and the module's one exported function. Tests put an engine of their own in its place.
//
// The engine reads no file itself. Local pages and everything they load come to it through the
// program's scheme for local files ("quirvel-file:", which it also turns every "file:" address
// into), and it asks the view's HtmlPageHost for each one: the view decides what a page may read
// and opens it through the program's file opener.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <functional>
#include <memory>

class QIODevice;
class QWidget;

namespace htmlengine {

// Raised whenever the classes below change, so that a module of another build is refused.
constexpr int kInterfaceVersion = 1;
// The module's file, beside the program (or in the installed library folder), and its function.
constexpr char kModuleFileName[] = "libquirvel_webengine.so";
constexpr char kEntryPoint[] = "QuirvelCreateHtmlEngine";
constexpr char kLocalScheme[] = "quirvel-file";

// The engine's address of a local file, and the file an address names ("file:" or the program's
// own scheme; empty for any other address).
inline QUrl LocalUrl(const QString &absolutePath) {
  // With its empty authority ("scheme:///path"), as the engine writes its addresses.
  return QUrl(QString::fromLatin1(kLocalScheme) + QStringLiteral("://") +
              QUrl::fromLocalFile(absolutePath).path(QUrl::FullyEncoded));
}
inline QString LocalPath(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) return url.toLocalFile();
  if (scheme != QLatin1String(kLocalScheme)) return QString();
  QUrl file = url;
  file.setScheme(QStringLiteral("file"));
  return file.toLocalFile();
}

}  // namespace htmlengine

// What the engine asks of the view for one page. Every call comes on the user-interface thread.
class HtmlPageHost {
 public:
  virtual ~HtmlPageHost() = default;
  // A local file that the page, one of its frames or one of its resources asks for. The view
  // answers through reply, at once or later (once the user has been asked): with a device open
  // for reading, which the engine then owns, and its MIME type; or with null, which the page
  // sees as a missing file.
  using FileReply = std::function<void(QIODevice *device, const QByteArray &mimeType)>;
  virtual void ReadLocalFile(const QString &path, FileReply reply) = 0;
  // Whether a frame of the page may go to an address (the top frame when topFrame is set). Links
  // of the program's own scheme come through ProgramLink instead.
  virtual bool AcceptNavigation(const QUrl &url, bool topFrame) = 0;
  // The user followed a link of the program's scheme "quirvel://": its address as the page wrote it.
  virtual void ProgramLink(const QString &href) = 0;
  virtual void LoadFinished(bool ok) = 0;
  virtual void TitleChanged(const QString &title) = 0;
  // The page's script closed its window (window.close()).
  virtual void CloseRequested() = 0;
  // The engine's process that ran the page ended abnormally: the page is gone.
  virtual void PageCrashed() = 0;
};

struct HtmlPageOptions {
  bool scrollBars = true;
};

// One page of the engine, with the widget that shows it.
class HtmlEnginePage {
 public:
  virtual ~HtmlEnginePage() = default;
  virtual QWidget *Widget() = 0;
  virtual void Load(const QUrl &url) = 0;
  virtual void Reload(bool bypassCache) = 0;
  virtual QUrl Url() const = 0;
  // Script run in the page's own world at the start of every document of its top frame, before
  // the page's scripts (the arguments a dialog hands its page).
  virtual void SetStartScript(const QString &source) = 0;
  // Runs script in the page's own world; done gets its value (invalid when it failed or the page
  // went first).
  virtual void RunScript(const QString &source, std::function<void(const QVariant &)> done) = 0;
};

class HtmlEngine {
 public:
  virtual ~HtmlEngine() = default;
  // A page shown in a widget made a child of parent. The host outlives the page.
  virtual std::unique_ptr<HtmlEnginePage> CreatePage(QWidget *parent, HtmlPageHost *host,
                                                     const HtmlPageOptions &options) = 0;
};

// The module's exported function: the engine (made once, never deleted), or null when the
// interface version differs or the engine cannot start.
extern "C" {
using HtmlEngineEntry = HtmlEngine *(*)(int interfaceVersion);
}
