// Contact sheets: the pictures of the scope drawn as a grid of thumbnails with captions on sheets of
// a fixed pixel size (a title above, a shadow under each picture, a tiled background), each sheet
// saved as a picture, and, when asked, an HTML page per sheet whose image map links every drawn
// picture to its file.
#pragma once

#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <memory>

#include "publishing/exportjob.h"
#include "publishing/htmlpage.h"

class QPainter;

// Where the cells of a sheet lie (all in pixels, integer arithmetic as the sheet is drawn).
struct ContactSheetLayout {
  int thumbnail = 0;      // T: the side of a cell's square
  int captionHeight = 0;  // Tc: the captions under a cell
  int usedWidth = 0, usedHeight = 0;
  int left = 0, top = 0;  // the first cell
  bool fits = false;      // the grid fits the sheet below its title
};
// width x height sheet, title block titleHeight high, lineHeight per caption line, the number of
// caption lines, spacing, columns, rows and shadow width.
ContactSheetLayout ComputeContactSheetLayout(int width, int height, int titleHeight, int lineHeight, int captionLines,
                                             int spacing, int columns, int rows, int shadow);

class ContactSheetBuilder : public ExportJob {
 public:
  using ExportJob::ExportJob;
  ~ContactSheetBuilder() override;

  // Draws and saves the sheets. False when there is no picture in the scope, a sheet cannot be made
  // or saved, or the user stopped; true also when the grid does not fit the sheet ("Wrong
  // parameters": nothing is saved). The status says how it ended.
  bool Build();
  // The cell size the last build computed (0 before).
  int ThumbnailSize() const { return m_layout.thumbnail; }
  // The files written, in order.
  const QStringList &Sheets() const { return m_sheets; }
  const QStringList &MapPages() const { return m_maps; }
  // The base path of the sheets: the output folder, the base name and the album's title with its
  // dot made "_", with the extension of the save type. Empty when it would leave the folder.
  QString BasePath() const;

 private:
  bool StartSheet(int number);
  bool FinishSheet();
  void DrawPicture(QPainter &painter, MyPicture &picture, int x, int y, int nextRowTop);
  int SaveType() const;

  ContactSheetLayout m_layout;
  QString m_base;
  QImage m_sheet;
  QImage m_background;
  QFont m_titleFont, m_captionFont;
  int m_titleHeight = 0, m_lineHeight = 0;
  int m_number = 0;
  QString m_sheetPath;
  std::unique_ptr<HtmlPageWriter> m_map;
  QStringList m_sheets, m_maps;
};
