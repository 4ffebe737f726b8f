// CSheetLayoutView: the sheet-layout window, the third view of an album, in which the user lays
// out a printed sheet for the album's selected pictures. It shows the sheet scaled into the window
// with its margins and areas; areas are made from the tool bar and the context menu, selected
// with the mouse or Tab, moved and resized with the tracker, ordered, copied, pasted, deleted and
// edited in the area and layout dialogs; the window zooms; the layout is loaded from and saved to
// ".slt" files (with the recent layouts in the File menu); and the album prints and previews
// through it.
//
// The class is spread over files by concern: sheetlayoutview.cpp (life cycle, commands, drawing,
// the layout's files and the clipboard), sheetlayoutview_input.cpp (mouse, keys, context menu,
// the area commands), sheetlayoutview_print.cpp (printing and preview).
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <memory>

#include "core/docview.h"
#include "publishing/sheetlayout.h"
#include "windows/commands/cmdui.h"

class CQuirvelDoc;
class CTrackRect;
class QMenu;
struct SheetMapping;

class CSheetLayoutView : public QAbstractScrollArea, public CView, public CommandMapTarget {
  Q_OBJECT
 public:
  explicit CSheetLayoutView(CDocument &document, QWidget *parent = nullptr);
  ~CSheetLayoutView() override;

  // Registers the view for the sheet-layout windows of albums; the program calls it once at
  // start-up (tests too).
  static void Install();

  CQuirvelDoc *GetAlbum() const;

  // --- CView ---
  void OnUpdate(CView *sender, std::intptr_t hint, void *hintObject) override;
  QWidget *GetWidget() override { return this; }
  void OnDocumentClosing() override;
  bool OnCommand(int id) override { return m_commands.Dispatch(id); }
  bool SaveModifiedView() override;

  // --- the layout ---
  SheetLayout &Layout() { return m_layout; }
  const SheetLayout &Layout() const { return m_layout; }
  const QString &LayoutPath() const { return m_strPath; }
  bool IsLayoutModified() const { return m_bModified; }
  void SetLayoutModified(bool modified = true) { m_bModified = modified; }
  int DisplayMode() const { return m_nDisplayMode; }
  int ZoomFactor() const { return m_nZoom; }
  bool QualityPreview() const { return m_bQualityPreview; }
  bool UsePreprocessor() const { return m_bUsePreprocessor; }

  // --- the layout's file (sheetlayoutview.cpp) ---
  // The layout as a document text (toText: into target), or written to the file target names.
  bool WriteLayout(QString &target, bool toText);
  // Reads a layout from the text itself or from the file source names; on success it replaces
  // the layout's areas and the fields the file holds. A source that cannot be read leaves the
  // layout as it is and tells the user why.
  bool ReadLayout(const QString &source, bool fromText);
  // Save (ask for a name only when there is none) and Save as.
  bool SaveLayout(bool askName);
  // Asks whether a modified layout is saved: IDYES (not modified, or saved), IDNO, IDCANCEL.
  int SaveModified();
  void OnLoadLayout();
  void OnRecentLayout(int id);
  // The frame's title: the file name of the layout, "-" for none.
  void UpdateFrameTitle();
  void CopyArea();
  bool PasteArea();

  // --- editing (sheetlayoutview_input.cpp) ---
  SheetArea *SelectedArea() const { return m_pSelected; }
  bool SelectArea(SheetArea *area);
  // The ID of the area under a window point (the smallest one with smallest), 0 for none.
  int HitTestArea(QPoint window, bool smallest) const;
  const CTrackRect *Tracker() const { return m_tracker.get(); }
  void RemoveTracker();
  void OnNewArea(int type);
  void OnDeleteArea();
  void OnMoveAreaUp();
  void OnMoveAreaDown();
  void OnAreaProperties();
  void OnEditLayout();
  void OnZoomIn();
  void OnZoomOut();
  // The sheet-layout context menu, at a point of the window.
  void ShowContextMenu(QPoint window);
  // Builds the context menu (for the tests and ShowContextMenu): commands greyed as at that point.
  QMenu *BuildContextMenu(QPoint window);
  // Flashes an area: its rectangle inverted for a moment.
  void FlashArea(const SheetArea &area);

  // --- printing (sheetlayoutview_print.cpp) ---
  void OnPrintAlbum();
  // Prints through the layout, with or without the print dialog; true when pages were printed.
  bool PrintLayout(bool direct);
  void OnPrintPreview();

  // --- geometry ---
  // Where the sheet lies in the window's logical (scrolled) coordinates, as last painted.
  const RECT &PageRect() const { return m_rcPage; }
  QPoint ScrollOffset() const;
  // The sheet in the window's coordinates (logical minus scroll).
  SheetMapping WindowMapping() const;
  QRect SheetToWindow(const RECT &rect) const;
  POINT WindowToSheet(QPoint window) const;

 signals:
  // The layout or its file changed (tests and the frame's title follow it).
  void layoutChanged();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  bool event(QEvent *event) override;
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void MapCommands();
  void OnInitialUpdate();
  // The page rectangle for the window's size and zoom, then the scroll ranges it needs.
  void RecalcPage();
  void UpdateScrollSizes();
  void CreateTracker(const QRect &window);
  // Appends a new area with the next ID; the selection goes and the layout is modified.
  void AddArea(std::unique_ptr<SheetArea> area);
  void ClearSelection();
  void Redraw();
  bool LoadLayoutFrom(const QString &path);
  bool HasAlbumAndNoShow() const;

  SheetLayout m_layout;
  QString m_strPath;
  bool m_bModified = false;
  int m_nDisplayMode = 1;
  int m_nZoom = 1;
  RECT m_rcPage;
  SheetArea *m_pSelected = nullptr;
  std::unique_ptr<CTrackRect> m_tracker;
  bool m_bUsePreprocessor = false;
  bool m_bQualityPreview = false;
  bool m_bInitialized = false;
  QRect m_flash;  // the area being flashed, in window coordinates
};
