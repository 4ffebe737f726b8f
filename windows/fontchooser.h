// The font chooser of the dialogs: Qt's font dialog with a colour button beside it, opened on a
// font whose height is in device units of the screen and giving back the chosen font with its
// height in whole points.
#pragma once

#include <QtWidgets/QDialog>

#include "platform/dibtypes.h"
#include "platform/logfont.h"

class CColorButton;
class QFontDialog;

class CFontChooserDlg : public QDialog {
  Q_OBJECT
 public:
  // font: height in device units at dpi dots per inch; color: the initial colour, or none for a
  // chooser without a colour.
  CFontChooserDlg(const LOGFONT &font, const COLORREF *color, int dpi, QWidget *parent = nullptr);

  // The font the chooser opened with (device units).
  const LOGFONT &InitialFont() const { return m_initial; }
  QFont CurrentFont() const;
  void SetCurrentFont(const QFont &font);
  // The chosen font, its height in whole points (tenths of a point dropped).
  LOGFONT ChosenFont() const;
  COLORREF Color() const;
  void SetColor(COLORREF color);
  bool HasColor() const { return m_colorButton != nullptr; }
  // Offers fixed-pitch fonts only.
  void SetFixedPitchOnly();

 private:
  LOGFONT m_initial;
  int m_dpi;
  QFontDialog *m_fontDialog = nullptr;
  CColorButton *m_colorButton = nullptr;
};
