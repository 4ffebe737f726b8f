// The slideshow synchronisation dialog: the album's pictures on a time scale against its music.
#include "slideshow/slideshowsyncdlg.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <limits>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "core/thumbnail.h"
#include "imaging/qimagebridge.h"
#include "platform/appevents.h"
#include "platform/globalmem.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/playcommand.h"
#include "slideshow/slideshowsync.h"
#include "slideshow/timescalewnd.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionpreview.h"
#include "slideshow/transitionservices.h"
#include "windows/ctrlid.h"
#include "windows/quirvelview.h"
#include "windows/syncdialoghook.h"

namespace {

// Each point's value, kept for the caller of the control.
constexpr int kPointValue = 2000;

}  // namespace

// Only the controls are made here; the points wait for OnInitDialog. The album and the view are
// held by QPointer and may be gone by the time a handler runs, so the handlers test them first.
CSlideshowSyncDlg::CSlideshowSyncDlg(CQuirvelDoc *album, CQuirvelView *view, QWidget *parent)
    : CMyDialog(ids::IDD_SLIDESHOW_SYNC, parent), m_album(album), m_view(view) {
  setWindowTitle(theApp.LoadString(ids::IDD_SLIDESHOW_SYNC));
  setSizeGripEnabled(true);
  BuildControls();
}

// Covers a dialog destroyed without passing through done(). After done() this stops the commands a
// second time, so StopAll must bear being repeated.
CSlideshowSyncDlg::~CSlideshowSyncDlg() { StopAll(); }

void CSlideshowSyncDlg::BuildControls() {
  auto button = [this](int textId, int controlId) {
    return WithCtrlId(new QPushButton(theApp.LoadString(textId), this), controlId);
  };
  auto small = [this](const char *text, int controlId) {
    auto *b = WithCtrlId(new QPushButton(QString::fromLatin1(text), this), controlId);
    // Three widths of "1:1" cap the button, so that a one-character text doesn't take a push
    // button's usual width.
    b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("1:1")) * 3);
    return b;
  };
  QPushButton *play = button(ids::IDS_SYNC_PLAY, ids::IDC_SYNC_PLAY);
  QPushButton *pause = button(ids::IDS_SYNC_PAUSE, ids::IDC_SYNC_PAUSE);
  QPushButton *stop = button(ids::IDS_SYNC_STOP, ids::IDC_SYNC_STOP);
  auto *zoomLabel = WithCtrlId(new QLabel(theApp.LoadString(ids::IDS_SYNC_ZOOM), this), ids::IDC_SYNC_ZOOM_LABEL);
  QPushButton *zoomIn = small("+", ids::IDC_SYNC_ZOOM_IN);
  QPushButton *zoomOut = small("-", ids::IDC_SYNC_ZOOM_OUT);
  QPushButton *zoomOne = small("1:1", ids::IDC_SYNC_ZOOM_ONE);
  QPushButton *zoomMinute = small("1'", ids::IDC_SYNC_ZOOM_MINUTE);
  QPushButton *close = button(ids::IDS_SYNC_CLOSE, ids::IDC_SYNC_CLOSE);
  close->setDefault(true);

  // The rectangle is only a starting size, since the layout below resizes the control. The scale
  // must exist before the layouts and the connections use it.
  m_scale = new CTimeScaleWnd(this);
  m_scale->Create(QRect(0, 0, 400, 120), this, ids::IDC_SYNC_SCALE);
  m_scale->setMinimumSize(240, 90);
  m_scale->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_preview = WithCtrlId(new CTransitionPreview(this), ids::IDC_SYNC_PREVIEW);
  // The fixed size keeps transitions and still pictures on the same 200 x 150 area however large
  // the dialog grows; only the scale takes the extra room.
  m_preview->setFixedSize(200, 150);

  auto *top = new QHBoxLayout;
  top->addWidget(play);
  top->addWidget(pause);
  top->addWidget(stop);
  top->addSpacing(16);
  top->addWidget(zoomLabel);
  top->addWidget(zoomIn);
  top->addWidget(zoomOut);
  top->addWidget(zoomOne);
  top->addWidget(zoomMinute);
  top->addStretch();
  auto *middle = new QHBoxLayout;
  middle->addWidget(m_scale, 1);
  middle->addWidget(m_preview, 0, Qt::AlignTop);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);

  // Each entry pairs a control id given above with its handler, so an id changed there must change
  // here too. The four zoom buttons share OnZoom, which tells them apart by the id.
  ConnectDialogButtons(this, {{ids::IDC_SYNC_PLAY, [this] { OnPlay(); }},
                              {ids::IDC_SYNC_PAUSE, [this] { OnPause(); }},
                              {ids::IDC_SYNC_STOP, [this] { OnStop(); }},
                              {ids::IDC_SYNC_ZOOM_IN, [this] { OnZoom(ids::IDC_SYNC_ZOOM_IN); }},
                              {ids::IDC_SYNC_ZOOM_OUT, [this] { OnZoom(ids::IDC_SYNC_ZOOM_OUT); }},
                              {ids::IDC_SYNC_ZOOM_ONE, [this] { OnZoom(ids::IDC_SYNC_ZOOM_ONE); }},
                              {ids::IDC_SYNC_ZOOM_MINUTE, [this] { OnZoom(ids::IDC_SYNC_ZOOM_MINUTE); }},
                              {ids::IDC_SYNC_CLOSE, [this] { OnOK(); }}});
  connect(m_scale, &CTimeScaleWnd::pointSelected, this, &CSlideshowSyncDlg::OnPointSelected);
  connect(m_scale, &CTimeScaleWnd::pointReached, this, &CSlideshowSyncDlg::OnPointReached);
  connect(m_scale, &CTimeScaleWnd::pointMoved, this, &CSlideshowSyncDlg::OnPointMoved);
}

bool CSlideshowSyncDlg::OnInitDialog() {
  AddPoints();
  RestorePlacement(QString::fromLatin1(kPlacementName));
  return CMyDialog::OnInitDialog();
}

// Places each picture at the sum of the delays before it. With delays of 50, 0xFFFF and 20 tenths
// and an album delay of 30, the points stand at 0, 5000 and 8000 ms and the range ends at 10000.
// m_pictures gets one entry per point in the same order, which is what lets PictureOfPoint look a
// picture up by the point's index.
void CSlideshowSyncDlg::AddPoints() {
  m_scale->RemoveAllPoints();
  m_pictures.clear();
  CQuirvelDoc *album = m_album;
  CQuirvelView *view = m_view;
  if (!album || !view) return;
  const QString section = QString::fromLatin1(CTimeScaleWnd::kProfileSection);
  const QString labelTemplate = theApp.GetProfileString(section, QStringLiteral("LabelDS"), QStringLiteral("%p#"));
  const QString infoTemplate = theApp.GetProfileString(section, QStringLiteral("LabelInfoDS"), QStringLiteral("%FN"));
  qint64 t = 0;
  const int count = view->GetPictureCount();
  for (int i = 0; i < count; ++i) {
    MyPicture *picture = view->GetPictureAt(i);
    // A missing picture gets neither a point nor an entry, so the two sequences stay in step even
    // though i runs ahead of them.
    if (!picture) continue;
    QString label, info;
    ExpandDisplayString(view, album, picture, labelTemplate, label);
    ExpandDisplayString(view, album, picture, infoTemplate, info);
    // The sum runs on in 64 bits and only the stored moment is capped, so a very long show piles
    // its last points up at kMaxSyncTime instead of wrapping to negative times.
    const int time = int(std::min<qint64>(t, kMaxSyncTime));
    TimeScalePoint *point = m_scale->AddPoint(label, info, time, kPointValue, nullptr);
    m_pictures.emplace_back(picture);
    // The moment from which OnPointMoved later measures a drag, so it must equal the time given to
    // the point.
    picture->nSyncTime = time;
    // Nothing can come before the show's first moment: the points there stay put.
    if (t == 0 && point) point->nFlags |= TimeScalePoint::kLocked;
    // Tenths of a second become milliseconds. A word of 0 is taken literally here, so the next
    // picture lands on the same moment, whereas a drag counts 0 as the album's delay.
    t += qint64(DelayOfPlacedPicture(picture->lTransition, album->nDelaySlideshow)) * 100;
  }
  // The range ends when the last picture's delay has run out, not at its point.
  m_scale->SetRange(0, int(std::min<qint64>(t, kMaxSyncTime)));
}

MyPicture *CSlideshowSyncDlg::PictureOfPoint(int index) const {
  return index >= 0 && index < int(m_pictures.size()) ? m_pictures[std::size_t(index)].get() : nullptr;
}

void CSlideshowSyncDlg::OnZoom(int controlId) {
  switch (controlId) {
    case ids::IDC_SYNC_ZOOM_IN: m_scale->SetZoom(1.1, true); break;
    case ids::IDC_SYNC_ZOOM_OUT: m_scale->SetZoom(0.9, true); break;
    case ids::IDC_SYNC_ZOOM_ONE: m_scale->SetZoom(1.0, false); break;
    case ids::IDC_SYNC_ZOOM_MINUTE:
      // The zoom that lets one minute fill the visible width: an end of 180000 ms gives 3.0. An
      // empty range ends at 0, which yields no usable factor, so the zoom then stays as it is.
      if (const int end = m_scale->GetEndTime()) m_scale->SetZoom(end / 60000.0, false);
      break;
    default: break;
  }
}

void CSlideshowSyncDlg::OnPlay() {
  CQuirvelDoc *album = m_album;
  if (!album) return;
  // Must come before the command is started, because event() swallows the play messages while this
  // is set.
  m_stopped = false;
  if (TimeScalePoint *point = m_scale->FindPoint(m_scale->GetCursorTime(), -1)) {
    // The picture found for the cursor becomes the current one, so the next point reached has a
    // picture to make its transition from.
    m_current = m_previous = PictureHandle(PictureOfPoint(m_scale->IndexOf(point)));
    ShowCurrentPicture();
  }
  // The null picture asks for the album's own command rather than a picture's. If there is one,
  // the cursor is set going from event() when WM_STARTPLAYCMD arrives.
  StartPlayCommand(this, album, nullptr, false);
  // Without music the cursor runs at once; with it, once the music has started from the cursor.
  if (album->sPlayCmd.trimmed().isEmpty()) m_scale->Play();
}

void CSlideshowSyncDlg::OnPause() {
  if (CQuirvelDoc *album = m_album) {
    // Walks the album's own list rather than m_pictures, so that a picture without a point has its
    // command paused too.
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
      if (GetPlayCommand(album, p)) PausePlayCommand(album, p);
    PausePlayCommand(album, nullptr);
  }
  m_scale->Pause();
  m_scale->update();
}

void CSlideshowSyncDlg::OnStop() {
  m_scale->Stop();
  m_scale->update();
  StopAll();
}

// Shared by the Stop button, done() and the destructor. Pictures are asked for a command first;
// the album's own, named by null, is stopped without asking.
void CSlideshowSyncDlg::StopAll() {
  CQuirvelDoc *album = m_album;
  if (!album) return;
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
    if (GetPlayCommand(album, p)) StopPlayCommand(album, p);
  StopPlayCommand(album, nullptr);
}

// Play commands report back through application messages. The two handled here are consumed even
// when ignored; everything else goes to the base class.
bool CSlideshowSyncDlg::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    const auto &message = static_cast<const AppMessageEvent &>(*event);
    if (message.message() == msg::WM_STARTPLAYCMD || message.message() == msg::MM_MCINOTIFY) {
      CQuirvelDoc *album = m_album;
      // Once done() has run, a late start message must not set the music or the cursor going
      // again.
      if (!album || m_stopped) return true;
      // Read before the message is handled and captured by value, so the music's start is the
      // cursor's place at the message's arrival.
      const int cursor = m_scale->GetCursorTime();
      HandlePlayCommandMessage(album, message, [cursor](const CPlayCommand &player) {
        // The album's music starts at the cursor's moment.
        return player.Picture() ? 0 : cursor;
      });
      if (message.message() == msg::WM_STARTPLAYCMD) m_scale->Play();
      return true;
    }
  }
  return CMyDialog::event(event);
}

void CSlideshowSyncDlg::OnPointSelected(int index, int time) {
  Q_UNUSED(time);
  // The scale's own selection wins over the reported index, which serves only when nothing is
  // selected.
  if (TimeScalePoint *point = m_scale->GetSelectedPoint()) index = m_scale->IndexOf(point);
  m_current = PictureHandle(PictureOfPoint(index));
  ShowCurrentPicture();
}

void CSlideshowSyncDlg::OnPointReached(int index, int time) {
  Q_UNUSED(index);
  // A negative time stands for no point: the preview is emptied, and since the current picture is
  // now null, the next point reached shows its picture without a transition.
  if (time < 0) {
    m_current = PictureHandle();
    ShowCurrentPicture();
    return;
  }
  TimeScalePoint *point = m_scale->FindPoint(time, 0);
  if (!point) return;
  // Must precede the new assignment, or the transition would run from the picture to itself.
  m_previous = m_current;
  m_current = PictureHandle(PictureOfPoint(m_scale->IndexOf(point)));
  MyPicture *previous = m_previous.get();
  MyPicture *current = m_current.get();
  if (previous && current && PreviewTransition(previous, current)) return;
  ShowCurrentPicture();
}

// Returns false whenever no transition can be played, and OnPointReached then shows the still
// picture. The engine is shared, so a transition still running is left alone and not replaced.
bool CSlideshowSyncDlg::PreviewTransition(MyPicture *previous, MyPicture *current) {
  CQuirvelDoc *album = m_album;
  CTransitionEngine *engine = TheTransitionEngine();
  if (!album || !engine || engine->IsRunning()) return false;
  if (!previous->hasThumbnail() || !current->hasThumbnail()) return false;
  if (!(current->lStatus & PictureStatus::PlayTransition) || !(album->llAlbumFlags & 0x80000000ull)) return false;
  GUID id{};
  if (!album->ChooseTransition(previous, current, &id)) return false;
  // The high half of the word is the duration in tenths: 0x00140032 holds 20, thus 2.0 seconds,
  // next to a delay of 50 in the low half.
  const double duration = (current->lTransition >> 16) * 0.1;
  const QSize size = m_preview->size();
  // Noted before rendering, which may load the picture, so that the cleanup frees the bits only if
  // they weren't in memory beforehand.
  const bool previousWasLoaded = previous->hDIB != nullptr;
  HDIB from = previous->renderToDIB(size.width(), size.height(), nullptr, ThumbnailFit::KeepAspect,
                                    album->clrBackground, 0, true);
  HDIB to = current->renderToDIB(size.width(), size.height(), nullptr, ThumbnailFit::KeepAspect,
                                 album->clrBackground, 0, true);
  bool played = false;
  if (from && to) {
    // Inputs and direction are swapped together, so a backwards transition still leads from the
    // previous picture to the current one. Changing only one of the two would show the pictures in
    // the wrong order.
    const bool backwards = current->lStatus & PictureStatus::TransitionBackwards;
    engine->SetInputPicture(true, backwards ? to : from);
    engine->SetInputPicture(false, backwards ? from : to);
    engine->m_argbBackground = 0xFF000000u | (palette().color(QPalette::Dark).rgb() & 0xFFFFFFu);
    played = engine->PlayInControl(id, m_preview, duration, !backwards, current->sTransitionParameters);
  }
  // The rendered bitmaps belong to this function whether or not the transition played. Either may
  // be null after a failed rendering, hence the separate tests.
  if (from) GlobalFree(from);
  if (to) GlobalFree(to);
  if (!previousWasLoaded) previous->freeBits(false, true);
  return played;
}

void CSlideshowSyncDlg::ShowCurrentPicture() {
  // Clearing first means that each early return below leaves an empty preview, not the last
  // picture.
  m_preview->Clear();
  MyPicture *picture = m_current.get();
  if (!picture) return;
  const ThumbnailRef thumbnail = picture->thumbnail();
  const QImage image = thumbnail ? DIBToQImage(thumbnail.get()) : QImage();
  if (image.isNull()) return;
  // Stretched into the preview with its shape kept, centred.
  const QSize fitted = image.size().scaled(m_preview->size(), Qt::KeepAspectRatio);
  // A very flat thumbnail can lose a whole side to rounding: 1000 x 1 becomes 200 x 0.
  if (fitted.isEmpty()) return;
  const QImage scaled = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // Half of the spare room goes on each side: a 160 x 90 thumbnail is fitted to 200 x 112 and
  // drawn at (0, 19).
  const QPoint at((m_preview->width() - fitted.width()) / 2, (m_preview->height() - fitted.height()) / 2);
  m_preview->ShowFrame(scaled, QRect(at, fitted));
}

// Turns a drag into delays. If a picture at 5000 ms with a delay of 30 tenths moves to 6200, the
// one before it goes from 50 to 62 and its own drops to 18, so the next stays at 8000. If the
// later points moved along, its own delay stays 30.
void CSlideshowSyncDlg::OnPointMoved(int index, int time, bool laterPointsMoved) {
  CQuirvelDoc *album = m_album;
  CQuirvelView *view = m_view;
  MyPicture *picture = PictureOfPoint(index);
  if (!album || !view || !picture) return;
  MyPicture *previous = view->Walk().GetPrevPicture(picture);
  // The first picture has no delay before it to change, so its drag alters nothing.
  if (!previous) return;
  SyncDragResult result = ApplySyncDrag(previous->lTransition, picture->lTransition, picture->nSyncTime, time,
                                        laterPointsMoved, album->nDelaySlideshow);
  previous->lTransition = result.previousTransition;
  picture->lTransition = result.pictureTransition;
  // Becomes the base of the next drag; left at the old moment, the same difference would be
  // counted twice.
  picture->nSyncTime = time;
  album->SetModifiedFlag(true);
  // The views are told only after both words are written, so none of them sees one delay changed
  // without the other.
  album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, previous);
  album->UpdateAllViews(nullptr, UpdateHint::PictureInfo, picture);
}

void CSlideshowSyncDlg::resizeEvent(QResizeEvent *event) {
  CMyDialog::resizeEvent(event);
  CTransitionEngine *engine = TheTransitionEngine();
  // ShowCurrentPicture clears the preview, which would wipe out a transition in progress.
  if (!engine || !engine->IsRunning()) ShowCurrentPicture();
}

// Nothing to commit: OnPointMoved has already written each drag into the pictures.
void CSlideshowSyncDlg::OnOK() { CMyDialog::OnOK(); }

// Esc keeps the moments dragged, as Close does: the dialog has nothing to undo.
void CSlideshowSyncDlg::OnCancel() { CMyDialog::OnCancel(); }

void CSlideshowSyncDlg::done(int result) {
  // Set first, so that a play message handled during the steps below can't start anything again.
  m_stopped = true;
  if (CTransitionEngine *engine = TheTransitionEngine(); engine && engine->IsRunning()) engine->Stop();
  m_scale->Stop();
  StopAll();
  SavePlacement(QString::fromLatin1(kPlacementName));
  CMyDialog::done(result);
}

void InstallSlideshowSyncDialog() {
  // The view is both the source of the pictures and the dialog's parent. DoModal returns only once
  // the dialog has closed, so it can live on the stack.
  SetSyncDialog([](CQuirvelView &view) {
    CSlideshowSyncDlg dialog(view.GetAlbum(), &view, &view);
    dialog.DoModal();
  });
}
