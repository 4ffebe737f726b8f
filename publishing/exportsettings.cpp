// The export settings between the profile, the album and the dialog.
#include "publishing/exportsettings.h"

#include <QtCore/QByteArray>
#include <pwd.h>
#include <unistd.h>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/valueforms.h"
#include "platform/profilestore.h"

namespace {

// Carries the fields of ExportSettings between the profile section, the open album and the
// application's own settings. Load takes the album's part first and then reads the profile key by
// key. Save goes the other way: it gathers the profile values in one list, applies that, and then
// copies the album's part back through store(), whose results decide whether the album is marked
// modified. A key has to be spelled the same in Load and in Save, or a saved value is not found
// again. CurrentUserName is independent of both and only asks the system.
const QString kSection = QStringLiteral("Settings");
// The two font defaults are in the text form that StringToLogFont parses; Load passes them for a
// profile without the font keys.
const QString kTitleFont = QStringLiteral("Arial,-48,0,700,0,0,0");
const QString kCaptionFont = QStringLiteral("Small Fonts,-9,0,400,0,0,0");

int readInt(const QString &key, int def) { return theApp.GetProfileInt(kSection, key, def); }
QString readText(const QString &key, const QString &def) { return theApp.GetProfileString(kSection, key, def); }

// Stores a value into the album when it differs; true when it did.
template <typename T>
bool store(T &albumValue, const T &value) {
  // T is deduced from both arguments, so they must have exactly the same type; that is why Save
  // casts its int fields to std::int32_t.
  if (albumValue == value) return false;
  albumValue = value;
  return true;
}

}  // namespace

// Looks up the real user id, not the effective one. The entry lives in storage owned by the C
// library, so the name is copied into a QString at once. Either source is cut to 257 characters.
QString CurrentUserName() {
  // The account's name as the system keeps it; the environment only when the account has none.
  if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name)
    return QString::fromLocal8Bit(entry->pw_name).left(257);
  // With USER unset as well, the result is an empty string.
  return qEnvironmentVariable("USER").left(257);
}

// Touches the album's fields only, so it can be called on its own without losing profile values
// already loaded or edited.
void ExportSettings::TakeAlbumValues(const CQuirvelDoc &album) {
  outputFolder = album.sHtmlOutputFolder;
  subFolderLevel = album.nHtmlSubFolderLevel;
  columns = album.nHtmlColumns;
  rows = album.nHtmlRows;
  spacing = album.nHtmlSpacing;
  saveType = album.nHtmlSaveAs;
  affix = album.sHtmlThumbAffix;
  affixMode = album.nHtmlAffixMode;
  backColor = album.clrHtmlBack;
  textColor = album.clrHtmlText;
  // The order must follow the PageText indexes and the pointer table in Save, because Shows(n)
  // tests bit n for texts[n]. FileName is 2, so sHtmlDSFileName sits at texts[2] and is shown by
  // the bit 1 << 2 = 4.
  texts = {album.sHtmlDSTitle, album.sHtmlDSSubTitle, album.sHtmlDSFileName,
           album.sHtmlDSInfo,  album.sHtmlDSTip,      album.sHtmlDSFooter};
  showFlags = album.nHtmlDisplayFlags;
}

// Assigns every field except sheetThumbSize and author, which keep what they had. Numbers are
// taken as stored, without a range check; users of them handle odd ones, as WriteFilmStrip does by
// raising a negative maxThumbsFilm to 0.
void ExportSettings::Load(const CQuirvelDoc &album) {
  TakeAlbumValues(album);
  listType = readInt(QStringLiteral("ExpListType"), 0);
  simpleType = readInt(QStringLiteral("ExpSimpleType"), 0);
  outputFile = readText(QStringLiteral("ExpOutputFile"), QStringLiteral("list.txt"));
  htmlType = readInt(QStringLiteral("ExpHtmlType"), 0);
  scope = readInt(QStringLiteral("ExpSelPicType"), 0);
  thumbFolder = readText(QStringLiteral("ExpThFolder"), QString());
  baseOutputName = readText(QStringLiteral("ExpBaseOutputName"), QStringLiteral("CS_"));
  sheetWidth = readInt(QStringLiteral("ExpPageW_Px"), 1152);
  sheetHeight = readInt(QStringLiteral("ExpPageH_Px"), 864);
  // Flags are stored as integers: any nonzero value reads as true, and Save writes 0 or 1.
  sheetUseThumbnails = readInt(QStringLiteral("ExpUseDIBThCS"), 1) != 0;
  sheetBuildMap = readInt(QStringLiteral("ExpCSBuildMap"), 0) != 0;
  shadowSize = std::uint32_t(readInt(QStringLiteral("ExpCSShadowSize"), 0));
  shadowColor = StringToColor(readText(QStringLiteral("ExpCS_crShadow"), QStringLiteral("128,128,128")));
  titleFont = StringToLogFont(readText(QStringLiteral("ExpCSFontTitle"), kTitleFont));
  captionFont = StringToLogFont(readText(QStringLiteral("ExpCSFontCmt"), kCaptionFont));
  bulletFile = readText(QStringLiteral("ExpBulletFile"), QString());
  useDefaultBullet = readInt(QStringLiteral("ExpUseDefaultBullet"), 1) != 0;
  backFile = readText(QStringLiteral("ExpBackFile"), QString());
  filmBackFile = readText(QStringLiteral("ExpLFBackFile"), QString());
  useDefaultFilmBack = readInt(QStringLiteral("ExpUseDefaultLFBackFile"), 1) != 0;
  maxThumbsFilm = readInt(QStringLiteral("ExpMaxThFilm"), 150);
  scalePercent = std::uint32_t(readInt(QStringLiteral("ExpScalePic"), 100));
  startBrowser = readInt(QStringLiteral("ExpStartBrowser"), 1) != 0;
  useScript = readInt(QStringLiteral("ExpUseScript"), 0) != 0;
  encoding = readInt(QStringLiteral("ExpFileType"), 3);
  scriptFile = readText(QStringLiteral("HTMLScriptFile"), QString());
  // Taken from the application's settings in memory rather than from the profile. It is appended
  // to names as it stands, dot included, so an empty one is replaced.
  htmlExtension = theApp.settings().strHTMLExtension;
  if (htmlExtension.isEmpty()) htmlExtension = QStringLiteral(".html");
}

void ExportSettings::Save(CQuirvelDoc &album) const {
  // One replacement of the profile for all of them.
  QList<ProfileStore::Change> changes;
  // Only queues the change; nothing reaches the profile before apply() below.
  auto writeText = [&changes](const char *key, const QString &value) {
    changes.append(ProfileStore::Change{kSection, QLatin1String(key), value});
  };
  auto writeInt = [&writeText](const char *key, int value) { writeText(key, QString::number(value)); };
  writeInt("ExpListType", listType);
  writeInt("ExpSimpleType", simpleType);
  writeText("ExpOutputFile", outputFile);
  writeInt("ExpHtmlType", htmlType);
  writeInt("ExpSelPicType", scope);
  writeText("ExpThFolder", thumbFolder);
  writeText("ExpBaseOutputName", baseOutputName);
  writeInt("ExpPageW_Px", sheetWidth);
  writeInt("ExpPageH_Px", sheetHeight);
  writeInt("ExpUseDIBThCS", sheetUseThumbnails);
  writeInt("ExpCSBuildMap", sheetBuildMap);
  writeInt("ExpCSShadowSize", int(shadowSize));
  writeText("ExpCS_crShadow", ColorToString(shadowColor));
  writeText("ExpCSFontTitle", LogFontToString(titleFont));
  writeText("ExpCSFontCmt", LogFontToString(captionFont));
  writeText("ExpBulletFile", bulletFile);
  writeInt("ExpUseDefaultBullet", useDefaultBullet);
  writeText("ExpBackFile", backFile);
  writeText("ExpLFBackFile", filmBackFile);
  writeInt("ExpUseDefaultLFBackFile", useDefaultFilmBack);
  writeInt("ExpMaxThFilm", maxThumbsFilm);
  writeInt("ExpScalePic", int(scalePercent));
  writeInt("ExpStartBrowser", startBrowser);
  writeInt("ExpUseScript", useScript);
  writeInt("ExpFileType", encoding);
  writeText("HTMLExtension", htmlExtension);
  ProfileStore::instance().apply(changes);
  // Load reads the extension from here, so without this line the next Load would bring back the
  // old one.
  theApp.settings().strHTMLExtension = htmlExtension;

  // The |= matters: each store() has to run. With a short-circuiting || the first difference, say
  // the folder, would keep a changed column count from being copied.
  bool changed = false;
  changed |= store(album.sHtmlOutputFolder, outputFolder);
  changed |= store(album.nHtmlSubFolderLevel, std::int32_t(subFolderLevel));
  changed |= store(album.nHtmlColumns, std::int32_t(columns));
  changed |= store(album.nHtmlRows, std::int32_t(rows));
  changed |= store(album.nHtmlSpacing, std::int32_t(spacing));
  changed |= store(album.nHtmlSaveAs, std::int32_t(saveType));
  changed |= store(album.sHtmlThumbAffix, affix);
  changed |= store(album.nHtmlAffixMode, std::int32_t(affixMode));
  changed |= store(album.clrHtmlBack, backColor);
  changed |= store(album.clrHtmlText, textColor);
  QString *albumTexts[PageText::Count] = {&album.sHtmlDSTitle, &album.sHtmlDSSubTitle, &album.sHtmlDSFileName,
                                          &album.sHtmlDSInfo,  &album.sHtmlDSTip,      &album.sHtmlDSFooter};
  for (int i = 0; i < PageText::Count; ++i) changed |= store(*albumTexts[i], texts[size_t(i)]);
  changed |= store(album.nHtmlDisplayFlags, showFlags);
  // The flag is only ever set here, so an album that already had unsaved changes keeps its mark.
  if (changed) album.SetModifiedFlag(true);
}
