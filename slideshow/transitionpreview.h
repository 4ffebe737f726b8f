// The picture control in which dialogs preview a transition (the "Image" control of the
// transitions dialog, the setup sheet's Transitions page and the synchronisation dialog). It keeps
// the last frame it was shown, so that it repaints it whenever it is exposed.
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class CTransitionPreview : public QWidget {
  Q_OBJECT

 public:
  explicit CTransitionPreview(QWidget *parent = nullptr);

  // Starts a preview: the control shows only its own background.
  void Clear();
  // Copies the frame's top-left target.size() pixels to target (in the control's coordinates)
  // and repaints that part at once.
  void ShowFrame(const QImage &frame, const QRect &target);
  // What the control shows: its size, its background around the last preview's frames.
  const QImage &Shown() const { return m_shown; }

  QSize sizeHint() const override { return QSize(200, 160); }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  QImage m_shown;
};
