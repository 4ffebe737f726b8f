// A small album, picture and view for the display-string tests, with stand-ins for the windows the
// codes read (the full-screen window, the transition engine, a print job) and a script host that
// records its calls. The fixture puts back every application value it changes, and fixes the time
// zone and the locale so that dates read the same everywhere.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtWidgets/QWidget>
#include <ctime>
#include <functional>
#include <memory>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring.h"
#include "core/services.h"
#include "platform/scopedhook.h"
#include "tests/core/albumfixtures.h"

namespace dstest {

// 2020-01-02 03:04:05 UTC, a Thursday.
constexpr std::int32_t kFileTime = 1577934245;

class FakeAlbumView : public CView, public AlbumViewAccess {
 public:
  void OnUpdate(CView *, std::intptr_t, void *) override {}
  int GetVisiblePictureCount() const override { return int(visible.size()); }
  MyPicture *GetVisiblePicture(int i) const override { return i >= 0 && i < visible.size() ? visible[i] : nullptr; }
  int GetActiveTab() const override { return tab; }
  void SetActiveTab(int id) override { tab = id; }
  QList<MyPicture *> visible;
  int tab = 0;
};

// A view that finds positions through its own index, as the list window does.
class IndexedView : public FakeAlbumView, public DisplayStringViewInfo {
 public:
  int FindVisiblePicture(const MyPicture *p) const override {
    ++lookups;
    return int(visible.indexOf(const_cast<MyPicture *>(p)));
  }
  mutable int lookups = 0;
};

class FakeFullScreen : public QWidget, public FullScreenDisplayInfo {
 public:
  int GetDisplayModeWord() const override { return modeWord; }
  int GetZoomStep() const override { return zoom; }
  bool DrawsThroughSurfaces() const override { return surfaces; }
  double GetPanRate() const override { return panRate; }
  QSize GetClientSize() const override { return size; }
  void ResizeClient(int w, int h) override { size = QSize(w, h); ++resizes; }
  int modeWord = 3;
  int zoom = -2;
  bool surfaces = true;
  double panRate = 12;
  QSize size{1024, 768};
  int resizes = 0;
};

class FakeTransitionEngine : public TransitionEngine, public TransitionInfoSource {
 public:
  static GUID Fade() { return GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}; }
  double GetLastFrameRate() const override { return 25.5; }
  QString ProgIdFromClassId(const GUID &id) const override {
    return id == Fade() ? QStringLiteral("Quirvel.Fade") : QString();
  }
  bool ClassIdFromProgId(const QString &progId, GUID *id) const override {
    if (progId != QLatin1String("Quirvel.Fade")) return false;
    *id = Fade();
    return true;
  }
};

// Records each call; answers with the text and success it is given, and may act during the call.
class RecordingScriptHost : public ScriptHost {
 public:
  struct Call {
    QString script, function;
    CQuirvelDoc *album;
    MyPicture *picture;
    long number;
    int language;
  };
  bool IsEngineInstalled(int) const override { return true; }
  CallResult CallScriptFunction(const QString &script, const QString &function, CQuirvelDoc *album,
                                MyPicture *picture, long number, int language) override {
    calls.append({script, function, album, picture, number, language});
    if (during) during();
    return {ok, text};
  }
  bool RunScript(const QString &, int, bool, bool, bool) override { return true; }
  QList<Call> calls;
  bool ok = true;
  QString text = QStringLiteral("scripted");
  std::function<void()> during;
};

// Saves the application values the display strings read or write, and the time zone.
class AppStateGuard {
 public:
  AppStateGuard()
      : m_counter(theApp.m_nRenameCounter), m_digits(theApp.m_nCounterDigits), m_format(theApp.m_strDateTimeFormat),
        m_version(theApp.m_strVersion), m_info(theApp.m_strInfo), m_print(theApp.m_pPrintInfo),
        m_fullScreen(theApp.m_pFullScreenWnd), m_monitors(theApp.m_nMonitors), m_rects(theApp.m_pMonitorRects),
        m_fullScreenRect(theApp.m_rcFullScreen), m_tz(qgetenv("TZ")), m_hadTz(qEnvironmentVariableIsSet("TZ")),
        m_locale(QLocale()) {}
  ~AppStateGuard() {
    theApp.m_nRenameCounter = m_counter;
    theApp.m_nCounterDigits = m_digits;
    theApp.m_strDateTimeFormat = m_format;
    theApp.m_strVersion = m_version;
    theApp.m_strInfo = m_info;
    theApp.m_pPrintInfo = m_print;
    theApp.m_pFullScreenWnd = m_fullScreen;
    theApp.m_nMonitors = m_monitors;
    theApp.m_pMonitorRects = m_rects;
    theApp.m_rcFullScreen = m_fullScreenRect;
    if (m_hadTz) qputenv("TZ", m_tz);
    else qunsetenv("TZ");
    tzset();
    QLocale::setDefault(m_locale);
  }
  static void SetTimeZone(const char *tz) {
    qputenv("TZ", tz);
    tzset();
  }

 private:
  int m_counter, m_digits;
  QString m_format, m_version, m_info;
  PrintPageInfo *m_print;
  QPointer<QObject> m_fullScreen;
  int m_monitors;
  std::vector<RECT> m_rects;
  RECT m_fullScreenRect;
  QByteArray m_tz;
  bool m_hadTz;
  QLocale m_locale;
  ScopedValue<ProgramServices> m_services{Services()};
};

// An album that records the keyword tabs it is asked to select.
class RecordingAlbum : public CQuirvelDoc {
 public:
  void SetNActiveTab(int keywordId) override { tabsSelected << keywordId; }
  QList<int> tabsSelected;
};

// An album "Trip" at /albums/Trip.alb with two pictures (the second hidden), keywords, custom
// fields of each type and a view that shows the first picture on the tab of keyword 2.
class DisplayStringTest : public ::testing::Test {
 public:
  DisplayStringTest() {
    AppStateGuard::SetTimeZone("UTC");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    theApp.m_strDateTimeFormat = QStringLiteral("%Y/%m/%d - %H:%M:%S");
    theApp.m_pPrintInfo = nullptr;
    theApp.m_pFullScreenWnd = nullptr;

    album.SetPathName(QStringLiteral("/albums/Trip.alb"), false);
    album.sAlbumTitle = QStringLiteral("Trip");
    album.sAlbumComment = QStringLiteral("Summer");
    album.dateCreated = 0;
    album.dateLastSaved = kFileTime;
    album.sPlayCmd = QStringLiteral("music.mid");
    album.sLastFolder = QStringLiteral("/last");
    album.sDateFormat = QStringLiteral("yyyy-MM-dd");
    album.sTimeFormat = QStringLiteral("HH:mm");
    album.listKeywords.append(FieldDef(QStringLiteral("Sea"), 1));
    album.listKeywords.append(FieldDef(QStringLiteral("Sun"), 2));
    album.listCustomFields.append(FieldDef(QStringLiteral("Camera"), 3, kFieldText));
    album.listCustomFields.append(FieldDef(QStringLiteral("Lens"), 4, kFieldText));
    album.listCustomFields.append(FieldDef(QStringLiteral("Notes"), 5, kFieldText));
    album.listCustomFields.append(FieldDef(QStringLiteral("Taken"), 10, kFieldDate));
    album.listCustomFields.append(FieldDef(QStringLiteral("At"), 11, kFieldTime));
    album.listCustomFields.append(FieldDef(QStringLiteral("Film"), 12, kFieldList));

    picture = new MyPicture(&album, QString(), PictureKind::Jpeg);
    picture->setFilePath(QStringLiteral("/photos/holiday.2020/photo.jpg"));
    picture->dwFileSize = 123456;
    picture->lFileTime = kFileTime;
    picture->sComment = QStringLiteral("First line\r\nSecond");
    picture->sURL = QStringLiteral("http://example.org/");
    picture->sPlayCmd = QStringLiteral("play.wav");
    picture->w = 640;
    picture->h = 480;
    picture->bpp = 24;
    picture->frames = {PictureFrame{}, PictureFrame{}};
    picture->nViewFlags = 1;
    picture->lStatus = 0x20002;
    picture->keywords = {1, 2, 9};
    picture->lDisplayMode = 3;
    picture->lTransition = 0x0014FFFE;
    picture->rcCrop = RECT{10, 20, 110, 220};
    picture->transitionID = FakeTransitionEngine::Fade();
    picture->sTransitionParameters = QStringLiteral("dir=1");
    picture->setThumbnail(album_fixtures::MakeThumbnail(32, 24, 1));
    picture->setCustomFieldText(4, QStringLiteral("Leica"));
    picture->setCustomFieldTime(10, kFileTime, false);
    album.AppendPicture(picture);

    hidden = new MyPicture(&album, QString(), PictureKind::Png);
    hidden->setFilePath(QStringLiteral("/photos/README"));
    hidden->lStatus |= PictureStatus::Hidden;
    album.AppendPicture(hidden);

    album.AddView(&view);
    view.visible = {picture};
    view.tab = 2;
  }
  QString Expand(const QString &templ, CView *v, CQuirvelDoc *a, MyPicture *p) {
    QString result = QStringLiteral("old");
    ExpandDisplayString(v, a, p, templ, result);
    return result;
  }
  QString Expand(const QString &templ) { return Expand(templ, &view, &album, picture); }

  AppStateGuard state;
  RecordingAlbum album;
  MyPicture *picture = nullptr;  // owned by the album
  MyPicture *hidden = nullptr;
  FakeAlbumView view;
};

}  // namespace dstest
