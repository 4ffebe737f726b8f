// CmyDialogBar: a bar of controls laid out like a dialog (the main frame's "Quick Info" bar) that
// can be docked or float, and that stretches one of its controls with its own size: the stretching
// control keeps its left and top edge and fills the bar's width less 2 pixels; while floating it
// also fills the bar's height less 8 pixels. The host (the main frame's rebar) asks the bar for its
// size with CalcDynamicLayout and tells it whether it floats.
#pragma once

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

class CmyDialogBar : public QWidget {
  Q_OBJECT
 public:
  // Layout modes of CalcDynamicLayout.
  enum LayoutMode : unsigned {
    LM_STRETCH = 0x01,
    LM_HORZ = 0x02,
    LM_MRUWIDTH = 0x04,
    LM_HORZDOCK = 0x08,
    LM_VERTDOCK = 0x10,
    LM_LENGTHY = 0x20,
    LM_COMMIT = 0x40,
  };
  static constexpr int kStretchExtent = 32767;

  explicit CmyDialogBar(QWidget *parent = nullptr);

  // Takes the bar's controls as they are now (the caller has created them as children): the
  // default size is what they need; docked size = default size, floating size = default size with
  // twice the height. Returns false without a parent frame.
  bool Create(QWidget *parentFrame, int templateId, int controlId, bool changeDockedSize);
  // The control that stretches with the bar (1063 for the main frame); -1 for none.
  void SetStretchControl(int controlId) { m_nStretchId = controlId; }
  int StretchControl() const { return m_nStretchId; }

  QSize CalcDynamicLayout(int length, unsigned mode);

  void SetFloating(bool floating) { m_bFloating = floating; }
  bool IsFloating() const { return m_bFloating; }
  // Set by the floating window while it docks the bar again: its sizes then are not the user's.
  void SetRedocking(bool redocking) { m_bRedocking = redocking; }

  QSize DockedSize() const { return m_sizeDocked; }
  QSize FloatingSize() const { return m_sizeFloating; }
  int TemplateId() const { return m_nTemplateId; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  int m_nTemplateId = 0;
  QSize m_sizeDocked;
  QSize m_sizeFloating;
  bool m_bChangeDockedSize = false;
  int m_nStretchId = -1;
  bool m_bFirstSize = true;
  int m_nStretchHeight = 10;
  bool m_bFloating = false;
  bool m_bRedocking = false;
};
