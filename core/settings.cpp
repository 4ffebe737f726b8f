// The Settings section read at start-up, the monitor table, the full-screen area and the joystick
// command map.
#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "core/app.h"
#include "core/thumbnailcache.h"
#include "core/valueforms.h"
#include "imaging/codecsettings.h"
#include "platform/profilestore.h"
#include "resources/ids.h"

namespace {

const QString kSettings = QStringLiteral("Settings");

// Button masks of the full-screen window's 17 joystick commands when the profile names none.
constexpr std::uint32_t kJoystickDefaults[17] = {1, 2, 3, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

void CQuirvelApp::LoadSettings() {
  auto num = [this](const char *key, int def) { return GetProfileInt(kSettings, QLatin1String(key), def); };
  auto text = [this](const char *key, const char *def) {
    return GetProfileString(kSettings, QLatin1String(key), QLatin1String(def));
  };
  auto color = [&](const char *key, const char *def) { return StringToColor(text(key, def)); };
  auto font = [&](const char *key, const char *def) { return StringToLogFont(text(key, def)); };

  // The first start is told to the plug-in loader through the member; the profile forgets it at
  // once, so the next start is not a first start even when this one ends abnormally.
  m_nFirstStarted = num("FirstStarted", 1);
  if (!WriteProfileInt(kSettings, QStringLiteral("FirstStarted"), 0))
    m_startupNotes << LoadString(ids::IDS_PROFILE_UNWRITABLE).arg(ProfileStore::instance().lastError());

  m_nThumbSize = num("ThumbSize", 80);
  m_nSlideSize = num("SlideSize", 96);
  m_nSlideSizePrt = num("SlideSizePrt", 20);
  m_strEditorApp = text("EditorApp", "");
  m_nLineScroll = num("LineScroll", 1);
  m_nPageScroll = num("PageScroll", 10);
  m_nWheelScroll = num("WheelScroll", 50);
  m_nJoystickScroll = num("JoystickScroll", 50);
  m_nJPEGQuality = num("JPEGQuality", 75);
  m_nJPEGProgressive = num("JPEGProgressive", 0);
  m_nJPEGNoChromaSubsampling = num("JPEGNoChromaSubsampling", 0);
  m_nGIFInterlaced = num("GIFInterlaced", 0);
  m_nPNGInterlaced = num("PNGInterlaced", 0);
  m_strDateTimeFormat = text("DateTimeFormat", "%Y/%m/%d - %H:%M:%S");
  m_nStretchMode = num("StretchMode", 4);
  m_nAlphaPictInfo = num("AlphaPictInfo", 255) & 0xFF;
  m_nMaxMemoryLevel = num("MaxMemoryLevel", 96);
  m_nThumbCacheSize = std::clamp(num("ThumbCacheSize", 64), 1, 1 << 16);
  ThumbnailCache::instance().setLimit(std::size_t(m_nThumbCacheSize) << 20);
  m_lfFontPrtTh = font("FontPrtTh", "Arial,8,0,400,0,0,0");
  m_lfFontPrtCmt = font("FontPrtCmt", "Arial,24,0,400,0,0,0");
  m_lfFontPrtFooter = font("FontPrtFooter", "Arial,8,0,400,0,0,0");
  int margins[4] = {m_rcMargins.left, m_rcMargins.top, m_rcMargins.right, m_rcMargins.bottom};
  StringToNumbers(text("Margins", "10,10,10,10"), margins, 4);
  m_rcMargins = RECT{margins[0], margins[1], margins[2], margins[3]};
  m_strPrintTitleDS = text("PrintTitleDS", "%AN - %AC");
  m_strPrintPageNumDS = text("PrintPageNumDS", "Page %PC/%PN");
  m_strPrintThDS = text("PrintThDS", "%FN");
  m_nPrintUseTh = num("PrintUseTh", 1);
  m_nUseTranspBackgroundPrt = num("UseTranspBackgroundPrt", 0);
  StringToNumbers(text("PosterMargins", "0,0,0,0,0,0"), m_nPosterMargins.data(), int(m_nPosterMargins.size()));
  m_nZoomFactor = num("ZoomFactor", 2);
  m_nMultiX = num("MultiX", 4);
  m_nMultiY = num("MultiY", 3);
  m_nMultiPercentage = num("MultiPercentage", 98);
  m_nMultiSubMode = num("MultiSubMode", 1);
  m_nAutoOptimizeTh = num("AutoOptimizeTh", 1);
  m_nFileTypes = std::uint32_t(num("FileTypes", int(2147484158u)));
  m_nUseNavigation = num("UseNavigation", 3);
  m_nFuzzySizePic = num("FuzzySizePic", 20);
  m_nFuzzyThreshold = num("FuzzyThreshold", 35);
  m_nFuzzyMaxDiff = num("FuzzyMaxDiff", 80);
  m_clrColorThBk = color("ColorThBk", "192,192,192");
  m_clrColorThSelBk = color("ColorThSelBk", "0,0,255");
  m_clrColorThText = color("ColorThText", "0,0,0");
  m_clrColorThCurTxt = color("ColorThCurTxt", "255,0,0");
  m_nDefaultCFTemplate = num("DefaultCFTemplate", 0);
  m_nDebug = num("Debug", 0);
  m_nAutoHideMouse = num("AutoHideMouse", 3);
  m_nJoystick = num("NumJoystick", 0);

  LoadJoystickCommandMap(m_nJoystick);
  if (Services().loadScriptEngines) Services().loadScriptEngines();
  LoadListViewCols();

  m_lfScriptFont = font("ScriptFont", "Courier New,16,0,400,0,0,0");
  m_clrColorScriptNormal = color("ColorScriptNormal", "0,0,0");
  m_clrColorScriptBk = color("ColorScriptBk", "255,255,255");
  m_clrColorScriptComment = color("ColorScriptComment", "0,128,0");
  m_clrColorScriptKeyword = color("ColorScriptKeyword", "0,0,255");
  m_clrColorScriptString = color("ColorScriptString", "255,0,255");
  m_clrColorScriptNumber = color("ColorScriptNumber", "128,0,0");
  m_strHTMLExtension = text("HTMLExtension", ".html");
  m_rcFullScreen = StringToRect(text("FullScreenRect", "0,0,0,0"));
  // A monitor choice means something only where there is a choice.
  m_nUseMonitorType = m_nMonitors >= 2 ? num("UseMonitorType", 0) : 0;
  m_nUseTheseMonitors = m_nMonitors >= 2 ? num("UseTheseMonitors", -1) : -1;
  ApplyMonitorSelection(false);

  if (m_bICMAvailable) m_icm.LoadSettings();
  if (Services().loadColorSettings) Services().loadColorSettings();

  m_nTrackRectInfoType = num("TrackRectInfoType", 0);
  m_nTrackRectInfoSize = num("TrackRectInfoSize", -75);
  m_nSmartFactor = num("SmartFactor", 3);

  // The picture readers and writers follow these values.
  CodecSettings &codec = codecSettings();
  codec.jpegQuality = m_nJPEGQuality;
  codec.jpegProgressive = m_nJPEGProgressive != 0;
  codec.jpegNoChromaSubsampling = m_nJPEGNoChromaSubsampling != 0;
  codec.gifInterlaced = m_nGIFInterlaced != 0;
  codec.pngInterlaced = m_nPNGInterlaced != 0;
  codec.keepPartialJpeg = (m_nDebug & 16) != 0;
}

void CQuirvelApp::WriteProfileColor(const QString &key, COLORREF color) {
  WriteProfileString(kSettings, key, ColorToString(color));
}

void CQuirvelApp::GetFullScreenRect(RECT *rect) const {
  if (!rect) return;
  if (m_rcFullScreen.isNull()) {
    RECT r;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
      if (QScreen *primary = QGuiApplication::primaryScreen()) {
        const QRect virt = primary->virtualGeometry();
        const QRect prim = primary->geometry();
        const int w = virt.width() > 0 && virt.height() > 0 ? virt.width() : prim.width();
        const int h = virt.width() > 0 && virt.height() > 0 ? virt.height() : prim.height();
        r = RECT{virt.x(), virt.y(), virt.x() + w, virt.y() + h};
      }
    }
    *rect = r;
    return;
  }
  if (m_rcFullScreen.left == -1 && m_rcFullScreen.top == -1) {
    *rect = RECT{0, 0, m_rcFullScreen.right - m_rcFullScreen.left, m_rcFullScreen.bottom - m_rcFullScreen.top};
    return;
  }
  *rect = m_rcFullScreen;
}

void CQuirvelApp::ApplyMonitorSelection(bool force) {
  // A fixed rectangle wins over the monitor choice, unless the choice was just made.
  if (!m_rcFullScreen.isEmpty() && !force) return;
  m_rcFullScreen = RECT{};
  if (m_nUseMonitorType != 1) return;
  bool any = false;
  for (int i = 0; i < m_nMonitors && i < 32 && i < int(m_pMonitorRects.size()); ++i) {
    if (!(std::uint32_t(m_nUseTheseMonitors) & (1u << i))) continue;
    const RECT &m = m_pMonitorRects[std::size_t(i)];
    if (!any) {
      m_rcFullScreen = m;
      any = true;
    } else {
      m_rcFullScreen.left = std::min(m_rcFullScreen.left, m.left);
      m_rcFullScreen.top = std::min(m_rcFullScreen.top, m.top);
      m_rcFullScreen.right = std::max(m_rcFullScreen.right, m.right);
      m_rcFullScreen.bottom = std::max(m_rcFullScreen.bottom, m.bottom);
    }
  }
}

int CQuirvelApp::LoadJoystickCommandMap(int joystick) {
  // A damaged profile may claim any number of tools; the map has room for the tools there can be.
  const int count = GetProfileInt(QStringLiteral("CustomTools"), QStringLiteral("Count"), 0);
  const int tools = std::clamp(count, 0, kMaxCustomTools);
  auto key = [joystick](int command) { return QStringLiteral("Joy%1CmdBtn%2").arg(joystick).arg(command); };
  m_pJoyCommands.clear();
  for (int i = 0; i < 17; ++i)
    m_pJoyCommands.push_back({i, std::uint32_t(GetProfileInt(kSettings, key(i), int(kJoystickDefaults[i])))});
  for (int k = 0; k < tools; ++k)
    m_pJoyCommands.push_back({100 + k, std::uint32_t(GetProfileInt(kSettings, key(100 + k), 0))});
  m_nJoyCommands = int(m_pJoyCommands.size());
  return m_nJoyCommands;
}

void CQuirvelApp::BuildMonitorTable() {
  QList<QRect> screens;
  if (m_features.monitorEnumeration && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    for (QScreen *s : QGuiApplication::screens()) screens << s->geometry();
    BuildMonitorTable(screens);
    return;
  }
  // Without monitor enumeration there is one monitor whose rectangle stays unknown (zero).
  m_nMonitors = 1;
  m_pMonitorRects.assign(2, RECT{});
}

void CQuirvelApp::BuildMonitorTable(const QList<QRect> &screens) {
  m_nMonitors = std::max(1, int(screens.size()));
  m_pMonitorRects.assign(std::size_t(m_nMonitors) + 1, RECT{});
  for (int i = 0; i < screens.size() && i < m_nMonitors; ++i) {
    const QRect &g = screens[i];
    m_pMonitorRects[std::size_t(i)] = RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  }
}
