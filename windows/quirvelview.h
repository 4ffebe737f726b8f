// CQuirvelView: the thumbnail view, the window in which a user sees and arranges an album: a
// scrolling grid of square cells, one per visible picture, each with the picture's thumbnail and a
// caption made from the album's display string. Besides drawing it keeps the album's on-screen
// state that other windows depend on (which pictures are visible under the keyword tab, the
// hidden-picture rule and the find filter; which one is current), which the album walk
// (commands/albumwalk.h) steps through for the full-screen window, dialogs and scripts.
//
// The class is spread over files by concern: quirvelview.cpp (life cycle, updates, tab bar,
// status text, visibility), quirvelview_draw.cpp (layout, painting, tool tips), quirvelview_input.cpp
// (mouse, keyboard, moving pictures, navigation), quirvelview_add.cpp (adding pictures, thumbnails),
// quirvelview_edit.cpp (editing commands). Cells are drawn by DrawThumbnailCell (thumbnailcell.h),
// which printing reuses.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/albumservices.h"
#include "core/displaysources.h"
#include "core/docview.h"
#include "core/picturehandle.h"
#include "platform/globalmem.h"
#include "windows/commands/albumwalk.h"
#include "windows/commands/cmdui.h"
#include "windows/commands/visiblepictures.h"
#include "windows/findsettings.h"
#include "windows/folderchange.h"

class CKeywordTabBar;
class QMenu;
class CQuirvelDoc;
class LongLoop;
struct PictureFileAddHooks;
class MyPicture;
class QHelpEvent;
class QMimeData;
struct PrintPages;
using HDIB = HGLOBAL;

class CQuirvelView : public QAbstractScrollArea,
                     public CView,
                     public CommandMapTarget,
                     public AlbumViewAccess,
                     public DisplayStringViewInfo,
                     public FolderRefreshTarget,
                     public AlbumWalkSource {
  Q_OBJECT
 public:
  explicit CQuirvelView(CDocument &document, QWidget *parent = nullptr);
  ~CQuirvelView() override;

  // Registers the view for album windows, the album as the program's document, and the rename of
  // the in-place editor; the program calls it once at start-up (tests too).
  static void Install();

  CQuirvelDoc *GetAlbum() const;

  // --- CView ---
  void OnUpdate(CView *sender, std::intptr_t hint, void *hintObject) override;
  QWidget *GetWidget() override { return this; }
  void OnDocumentClosing() override;
  MyPicture *GetCurrentPicture() override { return GetPictureAt(m_nCurrent); }
  bool OnCommand(int id) override;

  // --- AlbumViewAccess, DisplayStringViewInfo ---
  int GetVisiblePictureCount() const override { return GetPictureCount(); }
  MyPicture *GetVisiblePicture(int index) const override { return GetPictureAt(index); }
  int GetActiveTab() const override { return m_nActiveTab; }
  void SetActiveTab(int keywordId) override;
  int FindVisiblePicture(const MyPicture *picture) const override { return GetPictureIndex(picture); }

  // --- FolderRefreshTarget ---
  void AddFolder(const QString &folder, bool detectKind, int flags) override;
  void UpdateThumbnails(bool force) override;

  // --- life cycle ---
  // Runs once, when the view has its frame: makes the first picture current (and selected, when
  // nothing of the album is), lays out, builds the tab bar. Called by the first show or, for a
  // window never shown, from the event loop.
  virtual void OnInitialUpdate();
  void OnActivateView(bool activate);

  // --- visibility (positions count visible pictures only) ---
  virtual MyPicture *SelectOnly(MyPicture *picture);
  virtual void Redraw();
  virtual void RecalcLayout(bool twice = true);
  virtual void EnsureVisible(MyPicture *picture, int position = -1);
  int GetPictureIndex(const MyPicture *picture) const { return m_walk.GetPictureIndex(picture); }
  MyPicture *GetPictureAt(int position) const { return m_walk.GetPictureAt(position); }
  int GetPictureCount() const { return m_walk.GetPictureCount(); }
  // --- AlbumWalkSource: the full-screen window, dialogs and scripts walk the pictures as shown ---
  const AlbumWalk &Walk() const override { return m_walk; }
  virtual int RebuildTabBar(bool keepSelection);

  // Makes a picture the current one; its status text is shown unless the caller shows it later.
  void SetCurrentPicture(MyPicture *picture, bool showStatus = true);
  int CurrentPosition() const { return m_nCurrent; }
  // The status text of the main window's Quick Info bar; counting mode while pictures are added.
  void ShowPictureStatus(MyPicture *picture, bool counting = false);
  // The cell box of a picture (or of a position when the picture is null) in viewport coordinates.
  QRect GetThumbnailRect(MyPicture *picture, int position = -1) const;
  // The band of a cell in which a click of a selected picture starts the rename.
  QRect CaptionBand(const QRect &box) const;
  int Columns() const { return m_nColumns; }
  int RowsVisible() const { return m_nRowsVisible; }
  int Pitch() const;
  // The size a new or restored window gives the view: a few rows of a few cells.
  QSize sizeHint() const override;
  CKeywordTabBar *TabBar() const;
  void SetFindResult(bool on);
  bool IsFindResult() const { return m_bFindResult; }
  // Repaints what shows the album's pictures (the whole view for a null area): the selection, the
  // flags and the thumbnails belong to the album, so every window of it is told.
  virtual void RepaintArea(const QRect &area);

  // --- navigation ---
  virtual void GoToFirstPicture(bool extend);
  virtual void GoToLastPicture(bool extend);
  virtual void GoToNextPicture(bool extend, bool selectedOnly);
  virtual void GoToPreviousPicture(bool extend, bool selectedOnly);
  virtual void GoDownRows(int rows, bool extend);
  virtual void GoUpRows(int rows, bool extend);

  // --- adding pictures ---
  MyPicture *AddFile(const QString &path, bool force, HDIB bitmap, int kind, int flags);
  bool UpdateThumbnail(MyPicture *picture, int position, bool force);
  MyPicture *PasteImage(const QString &name);
  // Adds what a drop carries: pictures in the program's format, or files and folders.
  bool DropData(const QMimeData *data, Qt::KeyboardModifiers modifiers);

  // --- editing ---
  void UnloadPictures();
  void StartRename(MyPicture *picture, const QRect &rect);

  // The slideshow settings of pictures (the slideshows' dialog, installed by the program): runs it
  // modally for the view, the picture (null when the selected pictures are edited without one) and
  // whether the selected pictures are edited.
  using TransitionsDialog = std::function<void(CQuirvelView &view, MyPicture *picture, bool several)>;
  static TransitionsDialog SetTransitionsDialog(TransitionsDialog dialog);

  // --- exports (quirvelview_export.cpp) ---
  // The Export album and Convert and resize dialogs (the publishing layer's, installed by the
  // program): each runs modally for the view and its album.
  using AlbumDialog = std::function<void(CQuirvelView &view, CQuirvelDoc &album)>;
  static AlbumDialog SetExportAlbumDialog(AlbumDialog dialog);
  static AlbumDialog SetConvertDialog(AlbumDialog dialog);

  // The commands the album viewer's thumbnail view keeps: those that change nothing.
  static bool ViewerKeepsCommand(int id);

  // --- publishing (quirvelview_publish.cpp) ---
  // The publish dialog (the publishing layer's, installed by the program), run for the view in its
  // web mode (Publish on the Web) or its self-running mode (Build a self-running album).
  using PublishDialog = std::function<void(CQuirvelView &view, bool web)>;
  static PublishDialog SetPublishDialog(PublishDialog dialog);

  // --- printing (quirvelview_print.cpp) ---
  // Prints album pages first..last (from 1; last 0: to the end) without the print dialog, as the
  // Print album command does; true when pages went to the printer.
  bool PrintAlbumPages(int first, int last);
  // Whether screen drawing is held off while a print job runs.
  bool PrintJobRunning() const { return m_bNoDraw; }
  // --- searching (quirvelview_find.cpp) ---
  FindSettings &Find() { return m_find; }
  // Runs the search of the find settings: 1 when it ran, 0 when there was nothing to search.
  int RunFind();
  // The test of the find settings for one picture (the scripted kind runs the search script).
  bool MatchesFind(MyPicture *picture);

  // --- the show (quirvelview_show.cpp) ---
  // Opens the full-screen window (installed by the program) for the view, its first picture and
  // whether the show runs against the synchronisation time base; false when none opened.
  using FullScreenStarter = std::function<bool(CQuirvelView &view, MyPicture *first, bool synchronized)>;
  static FullScreenStarter SetFullScreenStarter(FullScreenStarter starter);
  // Starts the full-screen display in the order of the slideshow mode word's low byte.
  void StartShow();
  // The next picture of a shuffled show: each visible picture once before any comes again.
  MyPicture *PickShuffledPicture();
  // The next (or previous) keyword tab.
  void SwitchTab(bool next);

  // --- the picture menu (quirvelview_menu.cpp) ---
  // Opens the picture menu for a picture at a place on the screen; the picture is then the only
  // selected and the current one, and the menu's commands run in this view.
  void OpenPictureMenu(MyPicture *picture, const QPoint &globalPos);
  // The picture menu while it is open (it closes by itself), for the tests to choose from.
  QMenu *PictureMenu() const;

 protected:
  // Whether the opening selects the first picture of an album with nothing selected.
  virtual bool SelectsFirstWhenOpening() const { return true; }
  bool viewportEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  // A window that shows the pictures in an order of its own (null: the album's).
  void SetWalkOrder(const PictureOrder *order) { m_walk.SetOrder(order); }

 private:
  // Command map (quirvelview.cpp, with the handlers in the concern files).
  void MapCommands();
  void MapAddCommands();
  void MapEditCommands();
  void MapNavigationCommands();
  bool NoShowRunning() const;
  // Every view of the album refreshes (hint 1: the list or the keywords changed).
  void UpdateAllViews(std::intptr_t hint, void *object = nullptr);
  // The thumbnail views of the album, this one among them.
  QList<CQuirvelView *> AlbumViews() const;
  // Repaint the whole view, or one picture's cell, in every view of the album.
  void Invalidate();
  void RepaintPicture(MyPicture *picture);
  // Brings m_nCurrent back into the visible range after the visible set changed.
  void ClampCurrent();

  // Drawing (quirvelview_draw.cpp).
  void DrawCells(QPainter &painter, const QRect &exposed);
  // Has the thumbnails of the rows to be painted made, and those of the page after them started.
  void PrepareRows(int firstRow, int lastRow, int count);
  void DrawDropMarker(QPainter &painter);
  QRect DropMarkerRect() const;
  bool ShowToolTip(QHelpEvent *event);
  void UpdateToolTipPicture(const QPoint &pos);

  // Mouse (quirvelview_input.cpp).
  MyPicture *PictureAt(const QPoint &pos, bool wrap, bool *pastEnd) const;
  void TrackMove(const QPoint &pos);
  void SetDropMarker(MyPicture *picture, bool after);
  void StartOutsideDrag();
  void MoveSelectedPictures(MyPicture *target, bool after);
  void EndTracking();
  bool RunCustomToolKey(QKeyEvent *event);
  // The first or the last picture.
  void GoToEnd(bool last, bool extend);
  // Next (+1) or previous (-1) picture; rows down (> 0) or up.
  void StepPicture(int direction, bool extend, bool selectedOnly);
  void MoveRows(int rows, bool extend);
  void SelectAll();
  void InvertSelection();
  void SelectFlagged();
  // Marks a run of positions selected (or, when deselect, clears those that are selected).
  void ExtendSelection(int from, int to, bool deselectSelected);
  bool RepaintAllowed() const;

  // Adding (quirvelview_add.cpp).
  void OnAddFiles();
  void OnAddFolder(bool detectKind);
  void OnPasteImage();
  void OnUpdateThumbnails(bool force);
  void OnUpdateThumbnail();
  void OnRemoveOrphans();
  // Adds the pictures of a folder tree with progress and Esc; returns what the walk could not read.
  QString WalkFolder(const QString &folder, bool detectKind, int flags);
  void ReportWalkProblems(const QString &problems);
  void AddDroppedFiles(const QStringList &paths);
  bool AddDroppedPictures(const QMimeData *data, Qt::KeyboardModifiers modifiers);
  void ClearAddedMarks();
  void FinishAdding(int messageId);
  // What the view does with a picture a file add gave (first: the album was empty before): it is
  // selected when it is the first, keyworded, laid out, scrolled to and painted.
  void ShowAddedPicture(MyPicture *picture, bool first);
  // The part of that done at once for every picture; false when the picture was in the album
  // before (nothing more to show).
  bool TakeAddedPicture(MyPicture *picture, bool first);
  // The same for a picture of a long add: it is selected and keyworded at once, and the pictures
  // added since are laid out, scrolled to and painted at most every kShowAddedIntervalMs, so that a
  // large folder fills the view as it is read without the window's work slowing the add.
  void NoteAddedPicture(MyPicture *picture, bool first);
  // Shows the pictures noted since the last time now.
  void ShowAddedPictures();
  // The long loop's step before each file of a long add, and each new picture noted as it joins.
  PictureFileAddHooks AddingHooks(LongLoop &loop);

  // Exports (quirvelview_export.cpp).
  void MapExportCommands();
  // Publishing (quirvelview_publish.cpp).
  void MapPublishCommands();

  // Printing (quirvelview_print.cpp): the job in the program's print mode (album pages or the
  // current picture as a poster), the preview of it, and the poster's set-up.
  void MapPrintCommands();
  void OnFilePrint();
  void OnPrintAlbum();
  void OnPrintPreview();
  void OnPrintPoster();
  std::unique_ptr<PrintPages> MakePrintPages();
  bool RunPrint(bool direct, int first, int last);
  void ShowPreview();

  // The show and the commands around it (quirvelview_show.cpp).
  void MapShowCommands();
  void OnStartShow(int order);
  void RefillShufflePool();
  void OnEditPicture();
  void OnOpenAssociated();
  void OnOpenContainingFolder();
  void OnFileProperties();

  // Searching (quirvelview_find.cpp).
  void MapFindCommands();
  void OnFind();
  void OnFindNext();
  void OnAddSelectedKeyword();
  void OnFindSimilar();
  // Writes the search script of the scripted kind; false (after saying so) when it cannot.
  bool WriteSearchScript();
  // Calls the search script for the album and a picture (none: the whole search). The user is
  // told once when no engine runs it.
  bool CallSearchScript(MyPicture *picture, QString *result);
  // Opens the find-result window of the album, or brings the open one forward.
  void ShowFindResultWindow(bool listWindow);
  // Brings forward the album's other kind of window (list or thumbnails), or opens one.
  void OnSwitchListThumbnail();
  // Tells the album's windows that the find marks changed.
  void FindMarksChanged();

  // Editing (quirvelview_edit.cpp).
  void OnDelete(bool withFiles);
  // Album information: the album's sheet (or the new-album wizard), then the windows follow it.
  void OnAlbumInformation();
  // The picture information of the current picture, or of the selected pictures.
  void ShowPictureInfo(bool selectedPictures);
  void OnRename();
  void OnDisplayAll();
  void OnShowHide(bool hide);
  void OnHideToggle();
  void OnToggleVisibility();
  void OnToggleFlag();
  void OnSort(int command);
  void OnCopyMove(bool move);
  void OnRotate(int angle);
  void OnReduceThumbnailColor();
  void OnSave(bool saveAs);
  // The transitions of the current picture, or of every selected picture when several are.
  void OnPictureTransitions(bool allSelected);
  void OnTestScreenSaver();
  bool CanEditTransitions(bool allSelected) const;
  // Tells the album's other views that pictures were hidden or shown.
  void VisibilityChanged();
  // Says in the status bar that pictures just hidden stay in sight (the album shows hidden ones).
  void TellWhenHiddenStayShown();
  // Ends the rename over this view when its picture is no longer in the album.
  void EndLostRename();
  // Pictures left the album (a script, a plug-in, another window): nothing kept refers to them.
  void OnPicturesRemoved();

  QPointer<CQuirvelDoc> m_pAlbum;
  mutable VisiblePictures m_visible;
  AlbumWalk m_walk{m_visible};
  bool m_bInitialUpdateDone = false;

  bool m_bFindResult = false;
  FindSettings m_find;
  // Set around the opening of a find-result window: the view made then becomes one.
  static bool s_bNextIsFindResult;
  int m_nCurrent = 0;
  int m_nColumns = 1;
  int m_nRowsVisible = 0;
  bool m_bTracking = false;
  bool m_bNoDraw = false;
  // Pictures kept between events are kept by handle: one deleted meanwhile (by a script, a
  // plug-in, another window) reads as none.
  PictureHandle m_pPressed;
  PictureHandle m_pDropMarker;
  bool m_bDragging = false;
  QPoint m_ptPress;
  bool m_bDropAfter = false;
  bool m_bInCustomTool = false;
  int m_nThumbSize = 0;
  int m_nSlideSize = 0;
  int m_nMarginSize = 0;
  bool m_bMultiDrag = false;
  // The right button went down in the view: its release opens the picture menu.
  bool m_bRightDown = false;
  QPointer<QMenu> m_pictureMenu;
  QPointer<CKeywordTabBar> m_pTabBar;
  std::int16_t m_nActiveTab = 0;
  PictureHandle m_pToolTipPicture;
  // The picture of the rename open over this view.
  PictureHandle m_renamed;
  PictureHandle m_pToolTipTextPicture;
  QString m_strToolTip;
  bool m_bDropAcceptable = false;
  int m_nPasteFilter = 1;
  // The running total of the status text's counting mode.
  int m_nStatusTotal = 0;
  // Pictures of a long add not shown yet: how many, the last one, and since when.
  static constexpr int kShowAddedIntervalMs = 100;
  int m_nAddedUnshown = 0;
  PictureHandle m_pLastAdded;
  QElapsedTimer m_addedShown;
  // The positions a shuffled show has not shown yet, and the visible set they were taken from (a
  // change of it fills the pool again).
  std::vector<int> m_shufflePool;
  std::uint64_t m_shuffleGeneration = 0;
  int m_shuffleCount = -1;
  int m_shuffleTab = -1;
};

// Makes File New and Open create albums (CQuirvelDoc), album windows show the thumbnail view and
// the in-place editor rename pictures' files; the program calls it once before its start-up, tests
// before they open albums.
void InstallAlbumWindows();
