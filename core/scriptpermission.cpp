// The user's permission to run an album's scripts, asked once per album file and kept in the
// profile. Profile keys match without case and lose surrounding blanks, while paths are
// case-sensitive and may hold anything: the key is therefore a digest of the path, and the value
// repeats the path so that an answer is only ever taken for the very file it was given for.
#include "core/scriptpermission.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include "core/app.h"
#include "core/docview.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "resources/ids/displaystring_ids.h"

namespace {

const QString kSection = QStringLiteral("ScriptPermissions");

// Answers of this session: they hold where the profile keeps none (it could not be written).
QHash<QString, ScriptPermission> &sessionAnswers() {
  static QHash<QString, ScriptPermission> answers;
  return answers;
}

// The albums whose question is open right now.
QSet<QString> &openQuestions() {
  static QSet<QString> open;
  return open;
}

QString normalized(const QString &albumPath) { return QDir::cleanPath(QFileInfo(albumPath).absoluteFilePath()); }

QString keyOf(const QString &path) {
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("Album_") + QString::fromLatin1(digest.left(32));
}

}  // namespace

ScriptPermission GetAlbumScriptPermission(const QString &albumPath) {
  if (albumPath.isEmpty()) return ScriptPermission::Unknown;
  const QString path = normalized(albumPath);
  const std::optional<QString> kept = ProfileStore::instance().value(kSection, keyOf(path));
  if (kept && kept->size() >= 2 && kept->at(1) == QLatin1Char('|') && QStringView(*kept).mid(2) == path) {
    if (kept->at(0) == QLatin1Char('1')) return ScriptPermission::Allowed;
    if (kept->at(0) == QLatin1Char('0')) return ScriptPermission::Refused;
  }
  return sessionAnswers().value(path, ScriptPermission::Unknown);
}

bool SetAlbumScriptPermission(const QString &albumPath, ScriptPermission permission) {
  if (albumPath.isEmpty()) return false;
  const QString path = normalized(albumPath);
  ProfileStore &profile = ProfileStore::instance();
  if (permission == ScriptPermission::Unknown) {
    sessionAnswers().remove(path);
    return !profile.contains(kSection, keyOf(path)) || profile.removeKey(kSection, keyOf(path));
  }
  sessionAnswers().insert(path, permission);
  const QString value = (permission == ScriptPermission::Allowed ? QStringLiteral("1|") : QStringLiteral("0|")) + path;
  return profile.writeString(kSection, keyOf(path), value);
}

bool MayRunAlbumScripts(const CDocument *album, bool *asked) {
  if (asked) *asked = false;
  if (!album) return false;
  if (album->GetPathName().isEmpty()) return true;
  const QString path = normalized(album->GetPathName());
  switch (GetAlbumScriptPermission(path)) {
    case ScriptPermission::Allowed: return true;
    case ScriptPermission::Refused: return false;
    case ScriptPermission::Unknown: break;
  }
  if (openQuestions().contains(path)) return false;
  openQuestions().insert(path);
  if (asked) *asked = true;
  const QString text = theApp.LoadString(ids::IDS_SCRIPT_PERMISSION_QUESTION).replace(QStringLiteral("%1"), path);
  QWidget *parent = g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr;
  const int answer = MessageService::show(text, theApp.messages().strCaptionCaution,
                                          mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2, parent);
  openQuestions().remove(path);
  const ScriptPermission permission = answer == mb::IDYES ? ScriptPermission::Allowed : ScriptPermission::Refused;
  SetAlbumScriptPermission(path, permission);
  return permission == ScriptPermission::Allowed;
}
