// The per-picture tests of the Find command and the text of its search script.
#include "windows/findsettings.h"

#include <QtCore/QStringList>
#include <algorithm>

#include "core/albumdoc.h"
#include "core/picture.h"

// Decides which pictures a search matches and writes the script for the searches that the built-in
// tests don't cover. NothingToSearch looks at the settings alone; a FindMatcher is then built once
// per album and asked about one picture after another. Its constructor gathers the chosen keyword
// ids, so Matches needs no album, but it keeps a reference to the settings, which must outlive it.
// BuildSearchScript stands apart and returns text without running it.
bool FindSettings::NothingToSearch() const {
  const bool kindNeedsNoText =
      nField == FindField::Keyword || nField == FindField::Animation || nField == FindField::CustomField;
  return strFileName.isEmpty() && strComment.isEmpty() && !kindNeedsNoText && strExpression.isEmpty();
}

bool FindTextMatches(QStringView text, const QString &what, bool matchCase) {
  if (what.isEmpty()) return true;
  return text.contains(what, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// The ids are a snapshot: a keyword selected in the album after construction has no effect on this
// matcher. For kinds other than Keyword, or a null album, the list stays empty.
FindMatcher::FindMatcher(const FindSettings &settings, const CQuirvelDoc *album) : m_settings(settings) {
  if (album && settings.nField == FindField::Keyword)
    for (const FieldDef &k : album->listKeywords)
      if (k.bSelected) m_keywords.push_back(k.nKeyID);
}

bool FindMatcher::Matches(const MyPicture *p) const {
  if (!p) return false;
  const FindSettings &f = m_settings;
  switch (f.nField) {
    case FindField::FileName:
      // The search starts at the name offset: with "sub/cat.jpg" and offset 4, "sub" is not found
      // but "cat" is. The clamp keeps a bad offset inside the string.
      return FindTextMatches(QStringView(p->sFileName).mid(std::clamp<qsizetype>(p->nNameOffset, 0, p->sFileName.size())),
                             f.strFileName, f.bMatchCase);
    case FindField::Comment:
      return FindTextMatches(p->sComment, f.strComment, f.bMatchCase);
    case FindField::Keyword: {
      // With no keyword chosen, the all-keywords test passes every picture, or with bOnlyKeywords
      // those without keywords, while the any-keyword test below passes none. Comparing sizes is
      // enough for "only", because all the chosen ids have been found by then.
      if (f.bAllKeywords) {
        for (std::uint16_t id : m_keywords)
          if (!p->findKeyword(id)) return false;
        return !f.bOnlyKeywords || p->keywords.size() == qsizetype(m_keywords.size());
      }
      return std::any_of(m_keywords.begin(), m_keywords.end(), [p](std::uint16_t id) { return p->findKeyword(id); });
    }
    case FindField::Animation:
      return p->lStatus & (PictureStatus::MultiFrame | PictureStatus::VideoStock);
    case FindField::CustomField: {
      for (const CustomFieldValue &v : p->customFields) {
        // The first value with the wanted field id decides, and a picture without one fails. List
        // values must be equal including case, whatever bMatchCase says.
        if (v.nFieldID != f.cfValue.nFieldID) continue;
        switch (f.cfValue.nType) {
          case kFieldText: return FindTextMatches(v.sText, f.cfValue.sText, f.bMatchCase);
          case kFieldDate:
          case kFieldTime: return v.lTime == f.cfValue.lTime;
          case kFieldList: return v.sText == f.cfValue.sText;
          default: return false;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

QString BuildSearchScript(const QString &expression, bool markFound, bool debugEntry, const QString &version) {
  QStringList lines{QStringLiteral("' Search script for Quirvel ") + version, QStringLiteral("Option Explicit")};
  if (debugEntry)
    lines << QStringLiteral("Function mainSearch") << QStringLiteral("  Dim alb, bRet")
          << QStringLiteral("  set alb = app.GetCurrentAlbum") << QStringLiteral("  app.ClearTrace")
          << QStringLiteral("  alb.nbSelectedPicture = 0") << QStringLiteral("  AdvancedSearch alb, Nothing, 0")
          << QStringLiteral("  alb.ReDraw") << QStringLiteral("End Function") << QString();
  // Passing Nothing as pic walks the visible pictures and returns the number of matches; passing a
  // picture returns the expression's result for it. The expression goes in unchanged at both
  // places, in parentheses, and can refer to pic and alb.
  lines << QStringLiteral("Function AdvancedSearch( alb, pic, uType )") << QStringLiteral("  Dim i, n, bRet, nbFound")
        << QStringLiteral("  bRet = False") << QStringLiteral("  Randomize") << QStringLiteral("  if pic is Nothing then")
        << QStringLiteral("    n = alb.nbVisiblePicture") << QStringLiteral("    nbFound = 0")
        << QStringLiteral("    for i = 0 to n-1") << QStringLiteral("      set pic = alb.GetVisiblePicture( i )")
        << QStringLiteral("      bRet = (") + expression + QStringLiteral(")") << QStringLiteral("      if bRet then")
        << QStringLiteral("         nbFound = nbFound+1")
        << (markFound ? QStringLiteral("         pic.lStatus = pic.lStatus or &h10000")
                      : QStringLiteral("         pic.bSelected = bRet"))
        << QStringLiteral("      end if") << QStringLiteral("    next") << QStringLiteral("    AdvancedSearch = nbFound")
        << QStringLiteral("  else") << QStringLiteral("    AdvancedSearch = (") + expression + QStringLiteral(")")
        << QStringLiteral("  end if") << QStringLiteral("End Function") << QString();
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
