// The user's permission to run an album's scripts, kept with digests of the scripts it covers.
// Profile keys match without case and lose surrounding blanks, while paths are case-sensitive and
// may hold anything: the key is therefore a digest of the path, and the value repeats the path so
// that an answer is only ever taken for the very file it was given for. An allowed album's value
// is "S|" and the digests of the scripts the Yes covers, comma-separated, "|" and the path; a
// refused one's "0|" and the path.
#include "core/scriptpermission.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/playcommandtext.h"
#include "core/scriptfile.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "resources/ids/displaystring_ids.h"

namespace {

const QString kSection = QStringLiteral("ScriptPermissions");

struct Answer {
  ScriptPermission permission = ScriptPermission::Unknown;
  QSet<QString> covered;  // digests of the scripts an Allowed covers
};

// Answers of this session for album files: they hold where the profile keeps none (it could not be
// written).
QHash<QString, Answer> &pathAnswers() {
  static QHash<QString, Answer> answers;
  return answers;
}

// Answers of this session for albums as they are open (an album not saved yet has no file to keep
// an answer for; one saved since keeps the answer given before).
struct DocumentAnswer {
  QPointer<const CDocument> document;
  Answer answer;
};
QHash<const CDocument *, DocumentAnswer> &documentAnswers() {
  static QHash<const CDocument *, DocumentAnswer> answers;
  return answers;
}

// The albums whose question is open right now.
QSet<const CDocument *> &openQuestions() {
  static QSet<const CDocument *> open;
  return open;
}

QString normalized(const QString &albumPath) { return QDir::cleanPath(QFileInfo(albumPath).absoluteFilePath()); }

QString keyOf(const QString &path) {
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("Album_") + QString::fromLatin1(digest.left(32));
}

QString digestOf(const AlbumScript &script) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::number(script.language));
  hash.addData(QByteArrayView("\n"));
  hash.addData(script.code.toUtf8());
  return QString::fromLatin1(hash.result().toHex().left(32));
}

// The answer the profile keeps for a path, or Unknown. The digests of the last value read are
// kept: a template's script asks here for every picture drawn.
Answer keptAnswer(const QString &path) {
  const std::optional<QString> kept = ProfileStore::instance().value(kSection, keyOf(path));
  if (!kept || kept->size() < 2 || kept->at(1) != QLatin1Char('|')) return {};
  const QChar kind = kept->at(0);
  if (kind == QLatin1Char('0')) {
    if (QStringView(*kept).mid(2) == path) return {ScriptPermission::Refused, {}};
    return {};
  }
  // An answer kept before answers covered digests covers nothing: the user is asked again.
  if (kind != QLatin1Char('S')) return {};
  const qsizetype end = kept->indexOf(QLatin1Char('|'), 2);
  if (end < 0 || QStringView(*kept).mid(end + 1) != path) return {};
  static QString lastDigests;
  static QSet<QString> lastSet;
  const QString digests = kept->mid(2, end - 2);
  if (digests != lastDigests) {
    const QStringList list = digests.split(QLatin1Char(','), Qt::SkipEmptyParts);
    lastSet = QSet<QString>(list.begin(), list.end());
    lastDigests = digests;
  }
  return {ScriptPermission::Allowed, lastSet};
}

Answer answerFor(const CDocument *album) {
  if (!album->GetPathName().isEmpty()) {
    const QString path = normalized(album->GetPathName());
    if (Answer kept = keptAnswer(path); kept.permission != ScriptPermission::Unknown) return kept;
    if (const auto it = pathAnswers().constFind(path); it != pathAnswers().constEnd()) return it.value();
  }
  const auto it = documentAnswers().constFind(album);
  if (it != documentAnswers().constEnd() && it->document == album) return it->answer;
  return {};
}

void keepForDocument(const CDocument *album, const Answer &answer) {
  // Entries of albums closed since go with the next answer kept.
  for (auto it = documentAnswers().begin(); it != documentAnswers().end();)
    it = it->document ? std::next(it) : documentAnswers().erase(it);
  documentAnswers().insert(album, {QPointer<const CDocument>(album), answer});
}

// The %SF[file,function] codes of a template: the files they name, as the template names them.
void addTemplateScripts(const QString &text, QSet<QString> &files) {
  for (qsizetype at = text.indexOf(QLatin1String("%SF[")); at >= 0; at = text.indexOf(QLatin1String("%SF["), at + 4)) {
    qsizetype end = at + 4;
    while (end < text.size() && text[end] != QLatin1Char(',') && text[end] != QLatin1Char(']')) ++end;
    if (end > at + 4) files.insert(text.mid(at + 4, end - at - 4));
  }
}

void addPlayCommandScripts(const QString &text, const CQuirvelDoc &album, QSet<QString> &covered) {
  if (text.isEmpty()) return;
  for (const PlayCommandLine &item : ParsePlayCommandText(text, &album).items) {
    if (item.kind != PlayCommandLine::Script) continue;
    if (item.NamesFile()) {
      if (const std::optional<AlbumScript> script = ReadAlbumScript(item.file)) covered.insert(digestOf(*script));
    } else {
      // The code itself, in the language its options begin with (they are never empty here).
      covered.insert(digestOf({item.file, item.options.at(0).unicode() - u'0', QString()}));
    }
  }
}

// The digests of every script the album carries now: its keywords' expressions, the code and
// script files of its play commands and its pictures', and the script files its templates name.
QSet<QString> albumScripts(const CDocument *document) {
  QSet<QString> covered;
  const auto *album = dynamic_cast<const CQuirvelDoc *>(document);
  if (!album) return covered;
  for (const FieldDef &keyword : album->listKeywords)
    if (keyword.IsDynamic() && !keyword.sDynExpression.isEmpty())
      covered.insert(digestOf({keyword.sDynExpression, KeywordScriptEngine(keyword.nStatus), QString()}));
  addPlayCommandScripts(album->sPlayCmd, *album, covered);
  for (const MyPicture *p = album->pFirstPicture; p; p = p->pNext) addPlayCommandScripts(p->sPlayCmd, *album, covered);
  QSet<QString> files;
  for (const QString *text : {&album->sDSThumbnail, &album->sDSFullScreen, &album->sDSFullComment, &album->sDSPictureInfo,
                              &album->sDSToolTip, &album->sHtmlDSTitle, &album->sHtmlDSSubTitle, &album->sHtmlDSFileName,
                              &album->sHtmlDSInfo, &album->sHtmlDSTip, &album->sHtmlDSFooter, &album->sConvertText})
    addTemplateScripts(*text, files);
  for (const ListViewColumn &column : album->listColumns) {
    addTemplateScripts(column.sDisplayString, files);
    addTemplateScripts(column.sEditDisplayString, files);
  }
  for (const QString &file : files)
    if (const std::optional<AlbumScript> script = ReadAlbumScript(file)) covered.insert(digestOf(*script));
  return covered;
}

}  // namespace

std::optional<AlbumScript> ReadAlbumScript(const QString &path, QString *error) {
  const int language = ScriptLanguageOfFile(path);
  if (language == 0) {
    if (error) *error = QStringLiteral("'%1' is not a script file.").arg(path);
    return std::nullopt;
  }
  const std::optional<QString> code = ReadScriptFile(path, error);
  if (!code) return std::nullopt;
  return AlbumScript{*code, language, path};
}

ScriptPermission GetAlbumScriptPermission(const QString &albumPath) {
  if (albumPath.isEmpty()) return ScriptPermission::Unknown;
  const QString path = normalized(albumPath);
  if (const Answer kept = keptAnswer(path); kept.permission != ScriptPermission::Unknown) return kept.permission;
  return pathAnswers().value(path).permission;
}

bool SetAlbumScriptPermission(const QString &albumPath, ScriptPermission permission) {
  if (albumPath.isEmpty() || permission == ScriptPermission::Allowed) return false;
  const QString path = normalized(albumPath);
  ProfileStore &profile = ProfileStore::instance();
  if (permission == ScriptPermission::Unknown) {
    pathAnswers().remove(path);
    return !profile.contains(kSection, keyOf(path)) || profile.removeKey(kSection, keyOf(path));
  }
  pathAnswers().insert(path, {ScriptPermission::Refused, {}});
  return profile.writeString(kSection, keyOf(path), QStringLiteral("0|") + path);
}

bool AllowAlbumScripts(const CDocument *album, const AlbumScript *also) {
  if (!album) return false;
  Answer answer{ScriptPermission::Allowed, albumScripts(album)};
  if (also) answer.covered.insert(digestOf(*also));
  keepForDocument(album, answer);
  if (album->GetPathName().isEmpty()) return true;
  const QString path = normalized(album->GetPathName());
  pathAnswers().insert(path, answer);
  QStringList digests(answer.covered.begin(), answer.covered.end());
  digests.sort();
  return ProfileStore::instance().writeString(kSection, keyOf(path),
                                              QStringLiteral("S|") + digests.join(QLatin1Char(',')) + QLatin1Char('|') + path);
}

bool MayRunAlbumScript(const CDocument *album, const AlbumScript &script, bool *asked) {
  if (asked) *asked = false;
  if (!album) return false;
  const Answer answer = answerFor(album);
  if (answer.permission == ScriptPermission::Refused) return false;
  if (answer.permission == ScriptPermission::Allowed && answer.covered.contains(digestOf(script))) return true;
  if (openQuestions().contains(album)) return false;
  openQuestions().insert(album);
  if (asked) *asked = true;
  // The album is named plainly, as the user knows it: its file, or the title of one never saved.
  const QString name = album->GetPathName().isEmpty() ? album->GetTitle() : QDir::toNativeSeparators(album->GetPathName());
  QString text = theApp.LoadString(ids::IDS_SCRIPT_PERMISSION_QUESTION).replace(QStringLiteral("%1"), name);
  if (answer.permission == ScriptPermission::Allowed)
    text = theApp.LoadString(ids::IDS_SCRIPT_PERMISSION_CHANGED) + QStringLiteral("\n\n") + text;
  QWidget *parent = g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr;
  const QPointer<const CDocument> guard(album);
  const int reply = MessageService::show(text, theApp.messages().strCaptionCaution,
                                         mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2, parent);
  openQuestions().remove(album);
  // The album may have been closed while the question was open: nothing is kept for it then.
  if (!guard) return false;
  if (reply == mb::IDYES) {
    AllowAlbumScripts(album, &script);
    return true;
  }
  if (album->GetPathName().isEmpty())
    keepForDocument(album, {ScriptPermission::Refused, {}});
  else
    SetAlbumScriptPermission(album->GetPathName(), ScriptPermission::Refused);
  return false;
}
