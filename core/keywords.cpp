// The album's keywords and custom fields: lookups, additions and deletions, the keyword
// hierarchy, the fields of a new album's template, and the evaluation of dynamic keywords
// through the script host.
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/scriptpermission.h"
#include "core/waitcursor.h"

namespace {

FieldDef *findById(FieldDefList &list, int id) {
  for (FieldDef &d : list)
    if (d.nKeyID == id) return &d;
  return nullptr;
}

FieldDef *findByName(FieldDefList &list, const QString &name) {
  for (FieldDef &d : list)
    if (d.sName == name) return &d;
  return nullptr;
}

// The highest ids the album file can hold: a keyword id is read back from its low 15 bits (the
// top bit once marked a tab), and a custom-field id of 0xFFFF stands for no field.
constexpr int kMaxKeywordId = 0x7FFF;
constexpr int kMaxCustomFieldId = 0xFFFE;

// The largest id of the list plus one; 0 when that would pass the limit.
std::uint16_t nextId(const FieldDefList &list, int limit) {
  int highest = 0;
  for (const FieldDef &d : list) highest = std::max(highest, int(d.nKeyID));
  return highest + 1 <= limit ? std::uint16_t(highest + 1) : 0;
}

}  // namespace

QString CQuirvelDoc::GetKeywordName(int id) const {
  for (const FieldDef &d : listKeywords)
    if (d.nKeyID == id) return d.sName;
  return QString();
}

QString CQuirvelDoc::GetCustomFieldName(int id) const {
  for (const FieldDef &d : listCustomFields)
    if (d.nKeyID == id) return d.sName;
  return QString();
}

FieldDef *CQuirvelDoc::FindKeyword(int id) { return findById(listKeywords, id); }
FieldDef *CQuirvelDoc::FindCustomField(int id) { return findById(listCustomFields, id); }
FieldDef *CQuirvelDoc::FindKeywordByName(const QString &name) { return findByName(listKeywords, name); }
FieldDef *CQuirvelDoc::FindCustomFieldByName(const QString &name) { return findByName(listCustomFields, name); }

FieldDef *CQuirvelDoc::AppendKeyword(const QString &name) {
  const std::uint16_t id = nextId(listKeywords, kMaxKeywordId);
  return id ? &listKeywords.append(FieldDef(name, id)) : nullptr;
}

FieldDef *CQuirvelDoc::AppendCustomField(const QString &name, int type) {
  const std::uint16_t id = nextId(listCustomFields, kMaxCustomFieldId);
  return id ? &listCustomFields.append(FieldDef(name, id, std::uint16_t(type))) : nullptr;
}

bool CQuirvelDoc::DeleteKeyword(int id) {
  const auto it = std::find_if(listKeywords.begin(), listKeywords.end(), [id](const FieldDef &d) { return d.nKeyID == id; });
  if (it == listKeywords.end()) return false;
  listKeywords.removeAt(it - listKeywords.begin());
  // Children of a keyword that no longer exists have no parent.
  if (!FindKeyword(id))
    for (FieldDef &k : listKeywords)
      if (k.nParentID == id) k.nParentID = 0;
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) p->removeKeyword(std::uint16_t(id));
  return true;
}

bool CQuirvelDoc::DeleteCustomField(int id) {
  const auto it =
      std::find_if(listCustomFields.begin(), listCustomFields.end(), [id](const FieldDef &d) { return d.nKeyID == id; });
  if (it == listCustomFields.end()) return false;
  listCustomFields.removeAt(it - listCustomFields.begin());
  for (MyPicture *p = pFirstPicture; p; p = p->pNext) p->removeCustomField(std::uint16_t(id));
  return true;
}

FieldDef *CQuirvelDoc::GetKeywordParent(const FieldDef &keyword) {
  return keyword.nParentID ? FindKeyword(keyword.nParentID) : nullptr;
}

QList<FieldDef *> CQuirvelDoc::GetKeywordAncestors(const FieldDef &keyword) {
  QList<FieldDef *> chain;
  QSet<const FieldDef *> seen{&keyword};
  for (FieldDef *p = GetKeywordParent(keyword); p && !seen.contains(p); p = GetKeywordParent(*p)) {
    seen.insert(p);
    chain.append(p);
  }
  return chain;
}

void CQuirvelDoc::ResetDynamicKeywords() {
  for (FieldDef &k : listKeywords) k.ResetMembers();
}

void CQuirvelDoc::ApplyCustomFieldTemplate(const QString &templateText) {
  const QStringList pieces = templateText.split(QLatin1Char('|'));
  // The first piece is the template's title; then name and type pieces in pairs. Choices after a
  // list's letter are not taken over.
  std::uint16_t id = 1;
  for (qsizetype i = 1; i + 1 < pieces.size(); i += 2) {
    const QString &type = pieces[i + 1];
    listCustomFields.append(FieldDef(pieces[i], id++, std::uint16_t(FieldTypeFromLetter(type.isEmpty() ? QChar() : type[0]))));
  }
}

void FieldDef::EvaluateDynamicKeyword(CView *view, bool reset) {
  if (reset) ResetMembers();
  auto *access = dynamic_cast<AlbumViewAccess *>(view);
  auto *album = view ? qobject_cast<CQuirvelDoc *>(view->GetDocument()) : nullptr;
  if (bMembersValid || !access || !album || !IsDynamic() || sDynExpression.isEmpty()) return;
  WaitCursor wait;
  // The script must see every visible picture: the "all pictures" tab, for the time of the run.
  const int activeTab = access->GetActiveTab();
  access->SetActiveTab(0);
  album->SetPictureFlags(PictureStatus::DynamicMember, false);

  const int engine = KeywordScriptEngine(nStatus);
  // The routine in the keyword's language: the expression is written in it.
  const QStringList lines = engine == kJScriptEngine ? QStringList{
      QStringLiteral("function CheckDynKW( alb, pic, uType ) {"),
      QStringLiteral("  var i, n, nbFound = 0;"),
      QStringLiteral("  n = alb.nbVisiblePicture;"),
      QStringLiteral("  for (i = 0; i < n; i++) {"),
      QStringLiteral("    pic = alb.GetVisiblePicture( i );"),
      QStringLiteral("    if (") + sDynExpression + QStringLiteral(") {"),
      QStringLiteral("       pic.lStatus = pic.lStatus | 0x80000;"),
      QStringLiteral("       nbFound = nbFound+1;"),
      QStringLiteral("    }"),
      QStringLiteral("  }"),
      QStringLiteral("  return nbFound;"),
      QStringLiteral("}"),
  } : QStringList{
      QStringLiteral("Option Explicit"),
      QStringLiteral("Function CheckDynKW( alb, pic, uType )"),
      QStringLiteral("  Dim i, n, bRet, nbFound"),
      QStringLiteral("  bRet = False"),
      QStringLiteral("  n = alb.nbVisiblePicture"),
      QStringLiteral("  nbFound = 0"),
      QStringLiteral("  for i = 0 to n-1"),
      QStringLiteral("    set pic = alb.GetVisiblePicture( i )"),
      QStringLiteral("    if (") + sDynExpression + QStringLiteral(") then"),
      QStringLiteral("       pic.lStatus = pic.lStatus or &h80000"),
      QStringLiteral("       nbFound = nbFound+1"),
      QStringLiteral("    end if"),
      QStringLiteral("  next"),
      QStringLiteral("  CheckDynKW = nbFound"),
      QStringLiteral("End Function"),
  };
  const QString script = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  const QPointer<CQuirvelDoc> guard(album);
  const bool inAlbum = album->listKeywords.contains(this);
  bool ok = false;
  // The expression is the album's script: it runs only once the user allowed the album's scripts.
  // Without that, a script host, or the keyword's engine, the expression cannot run: the keyword
  // then has no members until the next reset, like after a script error.
  const bool allowed = MayRunAlbumScript(album, {sDynExpression, engine, QString()});
  // The question may have been open for a while: the album may be closed, the keyword deleted.
  if (!guard) return;
  if (inAlbum && !album->listKeywords.contains(this)) {
    access->SetActiveTab(activeTab);
    return;
  }
  if (ScriptHost *host = Services().scriptHost; allowed && host && host->IsEngineInstalled(engine))
    ok = host->CallScriptFunction(script, QStringLiteral("CheckDynKW"), album, nullptr, 0, engine).ok;
  // The script may have closed the album or deleted this keyword: then there is nothing to record.
  if (!guard) return;
  if (inAlbum && !album->listKeywords.contains(this)) {
    access->SetActiveTab(activeTab);
    return;
  }
  if (ok) {
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
      if (p->lStatus & PictureStatus::DynamicMember) members.append(p);
  }
  access->SetActiveTab(activeTab);
  bMembersValid = 1;
}
