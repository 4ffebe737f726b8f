// The HTML pages of an album export, in four forms: a one-page list of the pictures' names, one
// page showing every picture, numbered pages of thumbnail tables with Previous and Next buttons
// (thumbnailpages.cpp, written on every core), and the film strip (filmstrip.cpp): a frameset
// whose left frame scrolls through the thumbnails and whose right frame shows the picture clicked.
// The pages link to the picture files where they lie, and to the thumbnail files that "Save
// thumbnails" writes with the same settings. Every text from the album is escaped for where it
// lands; the pages are written in the charset they declare.
#pragma once

#include "publishing/exportjob.h"
#include "publishing/htmlpage.h"

class HtmlExporter : public ExportJob {
 public:
  using ExportJob::ExportJob;

  // Writes the pages of the settings' form. False (nothing done) without an output folder or a
  // picture in the scope; false with the reason in the status when a file could not be written or
  // the user stopped. The counter of links that could only be written as file addresses starts at
  // 0 (LocalLinks).
  bool Run();
  // The main page: the output folder and the album's title with the HTML extension. Empty when that
  // would lead out of the folder.
  QString MainPagePath() const;
  // Links written as local file addresses, which stop working once the pages are published.
  int LocalLinks() const { return m_localLinks; }

  // The forms, each given the main page's path.
  bool WriteOnePageList(const QString &mainPath);
  bool WriteImageListPage(const QString &mainPath);
  bool WriteThumbnailPages(const QString &mainPath);
  bool WriteFilmStrip(const QString &mainPath);

  // A picture file the pages use (the bullet, the film strip's background): the user's file, or
  // the built-in one (155 "Bullet.png", 156 "FilmUnit.png") written into the output folder, widened
  // to size x 150 / 100 pixels when a size is given.
  QString MakeBuiltinImageFile(const QString &userFile, bool useBuiltin, int resourceId, int size);
  // The sound file of a picture's play command (the album's without a picture): the first item
  // that names a sound file, resolved as picture paths are; empty without one.
  QString PictureSoundFile(MyPicture *picture) const;
  // The client script of the film strip with the message block in place of its first "%s" and
  // "%%" as "%": the file of the "HTMLScriptFile" setting, else the built-in script.
  QString FilmStripScript(const QString &messageBlock) const;

 protected:
  // The parts every page shares.
  void WriteHead(HtmlPageWriter &page, const QString *title);
  void WriteBody(HtmlPageWriter &page, const QString &backgroundFile);
  // The title and sub-title lines for a picture (or none); withBreaks turns their line breaks
  // into <br>.
  void WriteTitleLines(HtmlPageWriter &page, MyPicture *picture, bool withBreaks = false);
  void WriteFooter(HtmlPageWriter &page);
  // Links, relative to the output folder when they can be, escaped as addresses.
  QString LinkTo(const QString &path, bool escapeWhole = false);
  QString PictureLink(MyPicture &picture, bool escapeWhole = false);
  QString ThumbnailLink(const MyPicture &picture) const;
  // An album text for a page: escaped, its http(s) links kept.
  static QString PageText(const QString &text);
  bool OpenPage(HtmlPageWriter &page, const QString &path);
  // A page of one piece (forms 0 and 1): opened, head, body and the title lines for the first
  // picture; false without a picture or when it cannot be opened.
  bool BeginSinglePage(HtmlPageWriter &page, const QString &path, bool titleBreaks);
  // Page n of a series: the base itself for the first, else the base without its extension, the
  // number in two digits at least and the HTML extension.
  QString NumberedPage(const QString &base, int number) const;
  bool ClosePage(HtmlPageWriter &page);
  // Strip pages of the film strip.
  bool OpenFilmStripPage(const QString &stripBase, HtmlPageWriter &page, int number);
  bool CloseFilmStripPage(const QString &stripBase, HtmlPageWriter &page, int number);
  // A page's button to another page.
  QString NavigationButton(const QString &start, const QString &target, int textId, const QString &end);

  int m_localLinks = 0;
  bool m_failed = false;
};
