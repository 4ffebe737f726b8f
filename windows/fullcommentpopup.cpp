// The full comment popup.
#include "windows/fullcommentpopup.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "platform/logfont.h"
#include "windows/controls/colorbutton.h"

namespace {

// Shows one picture's full comment in a popup window just large enough for the text. The
// constructor measures the text with the font and flags that paintEvent draws with, places the
// window and registers it in theApp.slideshow().pInfoPopup until the destructor clears that. Key,
// mouse and focus events end the popup through CloseLater. The picture is looked up through its
// handle at each use, so it may leave its album while the popup is open.
constexpr int kTextFlags = Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;

// Used for both measuring and painting, so that the window fits what is drawn. Without a picture,
// an album or a comment font, both fall back to the default font.
QFont CommentFont(const MyPicture *picture) {
  const CQuirvelDoc *album = picture ? picture->pAlbum.data() : nullptr;
  return album && !album->fontComment.isNull() ? LogFontToQFont(album->fontComment) : QFont();
}

}  // namespace

CFullCommentPopup::CFullCommentPopup(QWidget *parent, MyPicture *picture, int)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_pPicture(picture),
      m_pParent(parent) {
  setObjectName(theApp.m_strPopupClass.isEmpty() ? QStringLiteral("FullCommentPopup") : theApp.m_strPopupClass);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  // Measured in a third of the parent's width; lines are not wrapped, so a long line widens it.
  const int startWidth = parent ? parent->width() / 3 : 200;
  const QString text = Text();
  const QFontMetrics metrics(CommentFont(picture));
  // The zero height sets no limit: boundingRect returns the space the text needs. Empty text skips
  // the measuring and ends up with the 50 by 10 fallback below.
  const QRect measured = text.isEmpty() ? QRect() : metrics.boundingRect(QRect(0, 0, startWidth, 0), kTextFlags, text);
  const int width = measured.width() > 0 ? measured.width() : 50;
  const int height = measured.height() > 0 ? measured.height() : 10;
  // One pixel of margin on each side, matching the (1, 1) offset in paintEvent: a text of 120 by
  // 30 gives a window of 122 by 32.
  m_nWidth = width + 2;
  m_nHeight = height + 2;
  setFixedSize(m_nWidth, m_nHeight);
  // The frame of a child widget is in its parent's coordinates and has to be mapped to the screen;
  // that of a top-level window is in screen coordinates already.
  const QRect frame = parent ? parent->frameGeometry() : QRect();
  const QPoint corner = parent && parent->parentWidget() ? parent->parentWidget()->mapToGlobal(frame.topLeft())
                                                         : frame.topLeft();
  // The popup ends 2 pixels above the parent's lower edge: with the parent's top at 0, its height
  // 1080 and a popup 32 high, y is 1046.
  move(corner.x(), corner.y() + frame.height() - m_nHeight - 2);
  theApp.slideshow().pInfoPopup = this;
}

CFullCommentPopup::~CFullCommentPopup() {
  // Cleared only while it still points here, so that a popup destroyed late does not wipe out the
  // entry of a newer one.
  if (theApp.slideshow().pInfoPopup == this) theApp.slideshow().pInfoPopup = nullptr;
}

QString CFullCommentPopup::Text() const { return TextFor(m_pPicture.get()); }

QString CFullCommentPopup::TextFor(MyPicture *picture) {
  CQuirvelDoc *album = picture ? picture->pAlbum.data() : nullptr;
  if (!album) return QString();
  QString text;
  ExpandDisplayString(album->GetAlbumView(), album, picture, album->sDSFullComment, text);
  return text;
}

void CFullCommentPopup::paintEvent(QPaintEvent *) {
  MyPicture *picture = m_pPicture.get();
  const CQuirvelDoc *album = picture ? picture->pAlbum.data() : nullptr;
  QPainter painter(this);
  painter.fillRect(rect(), album ? ColorFromRef(album->clrFullCommentBack) : palette().color(QPalette::ToolTipBase));
  painter.setFont(CommentFont(picture));
  painter.setPen(album ? ColorFromRef(album->clrFullCommentText) : palette().color(QPalette::ToolTipText));
  painter.drawText(QRect(1, 1, m_nWidth - 2, m_nHeight - 2), kTextFlags, Text());
}

// The close is queued because the callers are event handlers still running on this object, and
// closing also deletes it. A call still waiting when the popup is destroyed is dropped with it.
void CFullCommentPopup::CloseLater() {
  if (QWidget::mouseGrabber() == this) releaseMouse();
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CFullCommentPopup::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_C: CloseLater(); break;
    default: break;
  }
  event->accept();
}

void CFullCommentPopup::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) m_bRightPending = false;
  event->accept();
}

// The first right release sets m_bRightPending and the second closes. A left press clears the
// flag, so a left release closes unless a right release came between its press and itself.
void CFullCommentPopup::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    if (!m_bRightPending) CloseLater();
  } else if (event->button() == Qt::RightButton) {
    if (m_bRightPending)
      CloseLater();
    else
      m_bRightPending = true;
  }
  event->accept();
}

void CFullCommentPopup::focusOutEvent(QFocusEvent *event) {
  QWidget::focusOutEvent(event);
  CloseLater();
}
