// What a thumbnail view searches for (the Find dialog edits it, Find and Find next run it) and the
// per-picture test of every search kind but the scripted one, which the view runs through the
// script host with the search script written here.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <vector>

#include "core/fielddef.h"
#include "core/picturehandle.h"

class CQuirvelDoc;
class MyPicture;

// The search kinds, by the ids of the Find dialog's radio buttons.
namespace FindField {
constexpr int FileName = 1021;
constexpr int Comment = 1022;
constexpr int Keyword = 1023;
constexpr int CustomField = 1229;
constexpr int Animation = 1101;
constexpr int Advanced = 1407;
}  // namespace FindField

// What happens with the matches.
namespace FindResult {
constexpr int SelectFirst = 0;    // only the next match is selected; Find next goes on from it
constexpr int SelectAll = 1;      // every match is selected
constexpr int NewWindow = 2;      // the matches are shown in a find-result thumbnail window
constexpr int NewListWindow = 3;  // ... in a find-result list window
}  // namespace FindResult

struct FindSettings {
  int nField = 0;
  QString strFileName;
  QString strComment;
  QString strExpression;   // the VBScript expression of the scripted search
  QString strScriptFile;   // where the search script was written last
  bool bMatchCase = false;
  int nResultMode = FindResult::SelectAll;
  std::uint16_t nKeywordCount = 0;  // keywords chosen in the dialog when it was confirmed
  bool bAllKeywords = true;
  bool bOnlyKeywords = false;
  PictureHandle pFound;    // the last picture found (by handle: it may leave the album meanwhile)
  CustomFieldValue cfValue;

  // Whether there is nothing to search: no text, no expression, and a kind that needs one.
  bool NothingToSearch() const;
};

// The per-picture test of the settings for one album, with what every picture shares worked out
// once (the chosen keywords). The scripted kind never matches here: the view runs its script.
class FindMatcher {
 public:
  FindMatcher(const FindSettings &settings, const CQuirvelDoc *album);
  bool Matches(const MyPicture *picture) const;

 private:
  const FindSettings &m_settings;
  std::vector<std::uint16_t> m_keywords;  // the chosen keyword ids
};

// Whether text contains what (an empty what matches everything), with or without case.
bool FindTextMatches(QStringView text, const QString &what, bool matchCase);

// The lines of the search script (each ended by CR LF) around a VBScript expression. markFound:
// matches get status 0x10000 rather than being selected; debugEntry adds the routine that runs the
// search from the script window.
QString BuildSearchScript(const QString &expression, bool markFound, bool debugEntry, const QString &version);
