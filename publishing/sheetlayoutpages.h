// Printing and previewing the selected pictures of an album through a sheet layout: how many
// pages a job has, which selected picture goes into which picture area of which page, how each
// picture is prepared for its area (its cropping rectangle, mirror, flip, a quarter turn to the
// area's orientation, the plug-ins' processing), and the page codes of the display strings.
//
// A job works on its own copy of the layout, so that the window's layout may be edited, and the
// window may even close, without pulling anything from under a page being drawn.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <vector>

#include "core/picturehandle.h"
#include "publishing/sheetlayout.h"
#include "windows/printing/printpages.h"

class CQuirvelDoc;

struct SheetJobOptions {
  bool printing = false;        // paper (full pictures); otherwise a preview
  bool qualityPreview = false;  // the preview shows full pictures instead of thumbnails
  bool usePreprocessor = false; // the plug-ins process the pictures as they load
};

// A static picture's file as a picture, through the program's picture loader (every kind the
// program reads); null when it cannot be read.
QImage LoadStaticPicture(const QString &path);

class CSheetLayoutPrintPages : public PrintPages {
 public:
  // The album's selected pictures, in album order, are taken now.
  CSheetLayoutPrintPages(const SheetLayout &layout, CQuirvelDoc *album, const SheetJobOptions &options);
  ~CSheetLayoutPrintPages() override;

  // Pictures per page (SheetLayout::PicturesPerPage), and the pages: every selected picture once;
  // one page when no area takes album pictures; none when such areas have no picture to take.
  int PicturesPerPage() const { return m_nPicturesPerPage; }
  int Pages() const;
  int SelectedCount() const { return int(m_selected.size()); }

  int PageCount(QPrinter &printer) override;
  void PaintPage(QPainter &painter, QPrinter &printer, int page) override;

  // Gives the picture areas the pictures of a page (from 1); false when the selected pictures ran
  // out before its first picture area. What the previous page held is released first.
  bool AssignPagePictures(int page);
  void ReleasePagePictures();
  // The layout the job draws, with the page pictures of the page last assigned.
  const SheetLayout &Layout() const { return m_layout; }
  // Draws the page last assigned through a mapping (the job's display mode).
  void DrawPage(QPainter &painter, const struct SheetMapping &mapping, int page);

 private:
  QImage PictureFor(MyPicture &picture, bool *thumbnail);
  void Prepare(SheetArea &area, MyPicture &picture, QImage image, bool thumbnail);

  SheetLayout m_layout;
  QPointer<CQuirvelDoc> m_album;
  SheetJobOptions m_options;
  std::vector<PictureHandle> m_selected;
  int m_nPicturesPerPage = 0;
  int m_nLoadedPage = -1;
  QHash<QString, QImage> m_staticPictures;  // read once a job
};
