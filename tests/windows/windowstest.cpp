// Helpers of the album-window tests.
#include "tests/windows/windowstest.h"

#include <QtCore/QFileInfo>

#include "core/app.h"
#include "windows/helpservice.h"

namespace windows_test {

// Points help lookup at a temporary folder and sends opened URLs to a list, so tests can check
// which pages were asked for without a browser. The opener reports success for each URL. With
// installed false no page is written, whatever topics are given.
ScopedHelp::ScopedHelp(const QList<int> &topics, bool installed, const QByteArray &popups)
    : m_folder(help::SetHelpFolder, m_dir.file(QStringLiteral("help"))), m_opener(SetUrlOpener, [this](const QUrl &url) {
        opened << url;
        return true;
      }) {
  if (installed) {
    m_dir.write(QStringLiteral("help/index.html"), "<html>index</html>");
    for (int t : topics) m_dir.write(QStringLiteral("help/%1.html").arg(t), "<html>topic</html>");
    if (!popups.isEmpty()) m_dir.write(QStringLiteral("help/popups.lang"), "QuirvelLanguage 1\n[Strings]\n" + popups);
  }
}

QStringList ScopedHelp::openedPages() const {
  QStringList names;
  // Only the file name is kept, since the temporary folder's path is not fixed.
  for (const QUrl &u : opened) names << QFileInfo(u.toLocalFile()).fileName();
  return names;
}

}  // namespace windows_test
