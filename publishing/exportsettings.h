// The settings of an album export: what the Export album dialog edits and every writer reads. Some
// live in the profile (section "Settings", keys "Exp..."), the others in the album (its output
// folder, page size, thumbnail names, colours and the six display strings of the pages). Load takes
// both; Save writes both back, marking the album modified only when one of its values changed.
#pragma once

#include <QtCore/QString>
#include <array>
#include <cstdint>

#include "platform/dibtypes.h"
#include "platform/logfont.h"

class CQuirvelDoc;

// Export kinds ("ExpListType") and the forms of the text list and of the HTML pages.
namespace ExportKind {
constexpr int TextList = 0, Thumbnails = 1, Html = 2, ContactSheet = 3;
}
namespace TextForm {
constexpr int Bare = 0, Standard = 1, Verbose = 2, Csv = 3;
}
namespace HtmlForm {
constexpr int OnePageList = 0, ImageList = 1, ThumbnailPages = 2, FilmStrip = 3;
}
// The pictures an export takes ("ExpSelPicType", "ConvertSelPicType").
namespace ExportScope {
constexpr int All = 0, Visible = 1, Selected = 2;
}
// The six display strings of the pages, in the order of the album's show-flag bits.
namespace PageText {
constexpr int Title = 0, SubTitle = 1, FileName = 2, Info = 3, Tip = 4, Footer = 5, Count = 6;
}

struct ExportSettings {
  // --- kept in the profile ---
  int listType = ExportKind::TextList;
  int simpleType = TextForm::Bare;
  QString outputFile = QStringLiteral("list.txt");
  int htmlType = HtmlForm::OnePageList;
  int scope = ExportScope::All;
  QString thumbFolder;                  // below the output folder
  QString baseOutputName = QStringLiteral("CS_");
  int sheetWidth = 1152, sheetHeight = 864;
  bool sheetUseThumbnails = true;
  bool sheetBuildMap = false;
  std::uint32_t shadowSize = 0;
  COLORREF shadowColor = RGB(128, 128, 128);
  LOGFONT titleFont;
  LOGFONT captionFont;
  QString bulletFile;
  bool useDefaultBullet = true;
  QString backFile;                     // under every page and sheet
  QString filmBackFile;
  bool useDefaultFilmBack = true;
  int maxThumbsFilm = 150;              // thumbnails per film-strip page, 0 all
  std::uint32_t scalePercent = 100;     // pictures of the image list page
  bool startBrowser = true;
  bool useScript = false;
  int encoding = 3;                     // of CEncodedTextFile
  QString htmlExtension = QStringLiteral(".html");
  QString scriptFile;                   // "HTMLScriptFile": the film strip's script, none = built in

  // --- kept in the album ---
  QString outputFolder;
  int subFolderLevel = 0;
  int columns = 4, rows = 3, spacing = 3;
  int saveType = 17;                    // a picture kind or 16 / 17 (JPEG/GIF, JPEG/PNG); 0 none chosen
  QString affix = QStringLiteral("_th");
  int affixMode = 0;                    // 0 appended, 1 prepended
  COLORREF backColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  std::array<QString, PageText::Count> texts;
  std::int32_t showFlags = -1;          // bit n shows texts[n]

  // --- neither ---
  int sheetThumbSize = 0;               // what the last contact sheets computed
  QString author;                       // the user's name

  bool Shows(int text) const { return showFlags & (1 << text); }

  // The profile's values (with their defaults), the album's, and the application's HTML extension.
  void Load(const CQuirvelDoc &album);
  // Only the album's values.
  void TakeAlbumValues(const CQuirvelDoc &album);
  // Writes the profile's values and the application's HTML extension, and stores each album value
  // that differs from the album's (texts compared exactly) into the album, marking it modified.
  void Save(CQuirvelDoc &album) const;
};

// The login name of the user running the program (the pages' author).
QString CurrentUserName();
