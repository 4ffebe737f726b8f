// Helpers of the album-window tests: a language file for the length of a test, a recorder of
// status-bar texts, and help pages in a temporary folder with a recording URL opener.
#pragma once

#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include "core/helpers.h"
#include "platform/langfile.h"
#include "platform/progress.h"
#include "platform/scopedhook.h"
#include "tests/support/scopedlanguage.h"
#include "tests/support/testsupport.h"

namespace windows_test {

using ::ScopedLanguage;

class StatusRecorder : public StatusProgressSink {
 public:
  void beginProgress(int) override {}
  void stepProgress(int) override {}
  void endProgress() override {}
  void setMessageText(const QString &text) override { texts << text; }
  QStringList texts;

 private:
  ScopedHook<StatusProgressSink *> m_installed{InstallStatusProgressSink, this};
};

// A help folder with index.html and the given topic pages; URLs opened are recorded.
class ScopedHelp {
 public:
  explicit ScopedHelp(const QList<int> &topics, bool installed = true, const QByteArray &popups = {});
  QStringList openedPages() const;  // file names of the opened pages
  QList<QUrl> opened;

 private:
  testing_support::TempDir m_dir;
  ScopedHook<QString> m_folder;
  ScopedHook<UrlOpener> m_opener;
};

}  // namespace windows_test
