// What the display strings read from the windows above the core, as small interfaces those windows
// implement: the page of a print job, a view's fast lookup of a picture's position, the full-screen
// window's zoom, drawing and size, and the transition engine's frame rate and names. The core finds
// them on what the application holds (theApp.printing().pPrintInfo, theApp.slideshow().pFullScreenWnd,
// theApp.m_pTransitions) and on the view it is given; where one is missing, the codes that need it
// produce what they produce without that context.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>

struct GUID;
class CQuirvelDoc;
class MyPicture;

// The page information of the print or preview job in progress. The printing code points
// theApp.printing().pPrintInfo at one for the time it draws a page and resets it to null afterwards.
struct PrintPageInfo {
  int nCurPage = 0;  // the page being drawn, from 1
  int nMaxPage = 0;  // the last page of the job
};

// A view that can tell where a picture stands among the pictures it shows without walking them
// (the list window fills a column of positions for every row). Views without it are walked
// through AlbumViewAccess.
class DisplayStringViewInfo {
 public:
  virtual ~DisplayStringViewInfo() = default;
  // The picture's index among the pictures the view shows, -1 when it does not show it.
  virtual int FindVisiblePicture(const MyPicture *picture) const = 0;
  // How many of the album's pictures are selected, when the view knows it at this moment without
  // a walk over the album; false when it does not (the album is walked).
  virtual bool KnownSelectedCount(const CQuirvelDoc *album, long long &count) const {
    (void)album;
    (void)count;
    return false;
  }
};

// The open full-screen window, as the display strings see it.
class FullScreenDisplayInfo {
 public:
  virtual ~FullScreenDisplayInfo() = default;
  // The display mode word: the display mode in the low 16 bits.
  virtual int GetDisplayModeWord() const = 0;
  // The signed zoom step: n > 0 means n:1, n <= 0 means 1:(-n).
  virtual int GetZoomStep() const = 0;
  // Whether the window draws through its back-buffer surfaces rather than directly.
  virtual bool DrawsThroughSurfaces() const = 0;
  // Panning steps per second reached by the last pan, 0 before the first.
  virtual double GetPanRate() const = 0;
  virtual QSize GetClientSize() const = 0;
  // Resizes the window's client area at once, without moving it (the resize handler of the
  // window's w and h automation properties).
  virtual void ResizeClient(int width, int height) = 0;
};

// The transition engine, as the display strings see it.
class TransitionInfoSource {
 public:
  virtual ~TransitionInfoSource() = default;
  // Frames per second of the last transition played, 0 before the first.
  virtual double GetLastFrameRate() const = 0;
  // The program id of a transition's class id; empty when there is none.
  virtual QString ProgIdFromClassId(const GUID &classId) const = 0;
  // The class id of a program id; false when no transition has that program id.
  virtual bool ClassIdFromProgId(const QString &progId, GUID *classId) const = 0;
};
