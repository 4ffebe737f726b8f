// The print preview window: the pages of a document as the printer will print them, one or two
// at a time, paged forwards and backwards and zoomed, with a Print button that closes the preview
// and runs the caller's print command. The document draws its pages (PrintPages) on the printer
// itself, recorded by the preview widget, so the preview shows what the printer gets.
#pragma once

#include <functional>

#include "windows/mydialog.h"
#include "windows/printing/printpages.h"

class QLabel;
class QPrintPreviewWidget;
class QPushButton;

// Runs the preview modally (through the message service). When the user presses Print the preview
// closes, printCommand runs and the result is true; Close gives false.
bool ShowPrintPreview(QWidget *parent, const QString &title, PrintPages &pages, QPrinter &printer,
                      const std::function<void()> &printCommand);

class CPrintPreviewDlg : public CMyDialog {
  Q_OBJECT
 public:
  CPrintPreviewDlg(QWidget *parent, const QString &title, PrintPages &pages, QPrinter &printer);
  ~CPrintPreviewDlg() override;

  bool OnInitDialog() override;

  int PageCount() const { return m_nPages; }
  int CurrentPage() const { return m_nPage; }  // the first page shown, from 0
  bool TwoPages() const { return m_bTwoPages; }
  int ZoomLevel() const { return m_nZoom; }    // 0 = whole pages in the window
  // True after Print was pressed (the dialog has then closed).
  bool PrintChosen() const { return m_bPrint; }

  void NextPage();
  void PrevPage();
  void SetTwoPages(bool two);
  void ZoomIn();
  void ZoomOut();
  void Print();

  // The preview widget (its pages, current page and zoom).
  QPrintPreviewWidget *PreviewWidget() const { return m_preview; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // The buttons, the page text and the view after paging or zooming.
  void UpdateControls();
  // The buttons and the page text only.
  void UpdateButtons();
  void PaintAll(QPrinter *printer);

  PrintPages &m_pages;
  QPrinter &m_printer;
  QString m_strTitle;
  int m_nPages = 0;
  int m_nPage = 0;
  int m_nZoom = 0;
  bool m_bTwoPages = false;
  bool m_bPrint = false;
  bool m_bApplying = false;  // the view is being moved by the dialog itself
  double m_fitFactor = 1;

  QPushButton *m_print;
  QPushButton *m_next;
  QPushButton *m_prev;
  QPushButton *m_twoPages;
  QPushButton *m_zoomIn;
  QPushButton *m_zoomOut;
  QPushButton *m_close;
  QLabel *m_pageText;
  QPrintPreviewWidget *m_preview;
};
