// An engine in the browser engine's place for the tests of the HTML view and of what shows pages:
// it starts no process and draws nothing. It records what the view asks of it, and lets a test
// play the page: ask the view for files, go to addresses, follow links, close the window.
#pragma once

#include <QtCore/QIODevice>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "windows/htmlview/htmlengine.h"
#include "windows/htmlview/htmlengineloader.h"

namespace fake_html {

class Page : public HtmlEnginePage {
 public:
  Page(QWidget *parent, HtmlPageHost *host, std::function<void(Page *)> gone)
      : host(host), widget(new QWidget(parent)), m_gone(std::move(gone)) {}
  ~Page() override {
    delete widget;
    if (m_gone) m_gone(this);
  }
  QWidget *Widget() override { return widget; }
  void Load(const QUrl &url) override {
    loads << url;
    current = url;
    if (onLoad) onLoad(this, url);
  }
  void Reload(bool bypassCache) override { reloads << bypassCache; }
  QUrl Url() const override { return current; }
  void SetStartScript(const QString &source) override { startScript = source; }
  void RunScript(const QString &source, std::function<void(const QVariant &)> done) override {
    scripts << source;
    if (done) done(scriptValue);
  }

  // What the page reads of a local file through the view: its bytes and MIME type, or nothing.
  struct Read {
    bool answered = false;
    std::optional<QByteArray> bytes;
    QByteArray mime;
  };
  std::shared_ptr<Read> ReadFile(const QString &path) {
    auto read = std::make_shared<Read>();
    host->ReadLocalFile(path, [read](QIODevice *device, const QByteArray &mime) {
      read->answered = true;
      if (device) {
        read->bytes = device->readAll();
        read->mime = mime;
        delete device;
      }
    });
    return read;
  }

  HtmlPageHost *host;
  QWidget *widget;
  QList<QUrl> loads;
  QList<bool> reloads;
  QUrl current;
  QString startScript;
  QStringList scripts;
  QVariant scriptValue;
  std::function<void(Page *, const QUrl &)> onLoad;

 private:
  std::function<void(Page *)> m_gone;
};

// Put in place of the module for the length of a scope.
class Engine : public HtmlEngine {
 public:
  Engine() : m_previous(InstallHtmlEngine(this)) {}
  ~Engine() override { InstallHtmlEngine(m_previous); }

  std::unique_ptr<HtmlEnginePage> CreatePage(QWidget *parent, HtmlPageHost *host,
                                             const HtmlPageOptions &options) override {
    ++created;
    lastOptions = options;
    auto page = std::make_unique<Page>(parent, host, [this](Page *gone) { pages.removeAll(gone); });
    page->onLoad = onLoad;
    pages << page.get();
    return page;
  }
  Page *Last() const { return pages.isEmpty() ? nullptr : pages.back(); }

  int created = 0;
  HtmlPageOptions lastOptions;
  QList<Page *> pages;
  // What every new page does when it loads an address.
  std::function<void(Page *, const QUrl &)> onLoad;

 private:
  HtmlEngine *m_previous;
};

}  // namespace fake_html
