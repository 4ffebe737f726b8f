// Help pages opened in the browser, and the texts of control popups.
#include "windows/helpservice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include "core/app.h"
#include "core/helpers.h"
#include "platform/langfile.h"
#include "platform/messageservice.h"
#include "resources/ids.h"

namespace help {
namespace {

// Finds the folder of help pages, opens pages from it through OpenUrl and reads control popup
// texts from it. ShowTopic and ShowContents only name a page; ShowPage finds the folder, falls
// back to the index where needed and passes the path to Open. A folder set here replaces the
// search. The search result is not kept, so each request looks at the disk again.
QString g_folder;

QString FindFolder() {
  const QString appDir = QCoreApplication::applicationDirPath();
  // The first folder with an index.html wins, so help beside the program goes before the shared
  // one. The index is required because ShowPage falls back on it.
  for (const QString &candidate : {appDir + QStringLiteral("/help"), appDir + QStringLiteral("/../share/quirvel/help")}) {
    if (QFileInfo::exists(candidate + QStringLiteral("/index.html"))) return QDir::cleanPath(candidate);
  }
  return QString();
}

bool Open(QWidget *parent, const QString &page) {
  const QUrl url = QUrl::fromLocalFile(page);
  const bool opened = OpenUrl(url);
  if (!opened) {
    MessageService::show(theApp.LoadString(ids::IDS_HELP_NOT_OPENED).arg(QDir::toNativeSeparators(page)),
                         theApp.m_strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, parent);
  }
  return opened;
}

bool ShowPage(QWidget *parent, const QString &name) {
  const QString folder = HelpFolder();
  if (folder.isEmpty()) {
    // Nothing went wrong: the program simply comes without pages. Said calmly, under its name.
    MessageService::show(theApp.LoadString(ids::IDS_NO_HELP), theApp.LoadString(ids::IDS_APP_NAME),
                         mb::MB_OK | mb::MB_ICONINFORMATION, parent);
    return false;
  }
  QString page = folder + QLatin1Char('/') + name;
  // Topic 137 without a 137.html opens the index, which HelpFolder has just found to exist.
  if (!QFileInfo::exists(page)) page = folder + QStringLiteral("/index.html");
  return Open(parent, page);
}

}  // namespace

QString HelpFolder() {
  // A set folder without an index.html counts as no help at all; the usual places are not tried in
  // its stead.
  if (!g_folder.isEmpty()) return QFileInfo::exists(g_folder + QStringLiteral("/index.html")) ? g_folder : QString();
  return FindFolder();
}

QString SetHelpFolder(QString folder) {
  // After the swap the parameter holds the previous folder, so a caller can restore it by passing
  // the returned value back.
  std::swap(g_folder, folder);
  return folder;
}

bool ShowTopic(QWidget *parent, int topicId) { return ShowPage(parent, QStringLiteral("%1.html").arg(topicId)); }

bool ShowContents(QWidget *parent) { return ShowPage(parent, QStringLiteral("index.html")); }

// The table is loaded anew on each call; a missing folder and a file that does not load both give
// nullopt.
std::optional<QString> PopupText(int controlId) {
  const QString folder = HelpFolder();
  if (folder.isEmpty()) return std::nullopt;
  LanguageTable popups;
  if (!popups.loadFile(folder + QStringLiteral("/popups.lang"))) return std::nullopt;
  return popups.string(controlId);
}

}  // namespace help
