// The Settings section read at start-up through the settings table and reached by key as text,
// the monitor table, the full-screen area and the joystick command map.
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "core/app.h"
#include "core/settingstable.h"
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
  // The table first; then what depends on it: the chosen joystick's map and the full-screen area
  // of the chosen monitors.
  if (m_bViewer) {
    // The album viewer neither reads nor writes what belongs to the main program alone: the first
    // start, the HTML export's extension, the printed slide size and the script editor's colours
    // keep their built-in values.
    static const SettingId kMainProgramOnly[] = {
        SettingId::FirstStarted,       SettingId::HTMLExtension,      SettingId::SlideSizePrt,
        SettingId::ColorScriptBk,      SettingId::ColorScriptComment, SettingId::ColorScriptKeyword,
        SettingId::ColorScriptNormal,  SettingId::ColorScriptNumber,  SettingId::ColorScriptString};
    for (const SettingRow &row : SettingsTable::Rows()) {
      bool skip = false;
      for (SettingId id : kMainProgramOnly) skip = skip || row.id == id;
      if (!skip) SettingsTable::LoadOne(m_settings, row, m_monitors.nMonitors);
    }
  } else {
    SettingsTable::Load(m_settings, m_monitors.nMonitors);
    // The first start is told to the plug-in loader through the member; the profile forgets it at
    // once, so the next start is not a first start even when this one ends abnormally. Written only
    // while it still says so: a write puts the profile on the disk, which would cost every start a
    // wait for the disk; later starts only make sure that it could be written.
    const SettingRow &firstStarted = SettingsTable::Row(SettingId::FirstStarted);
    if (m_settings.nFirstStarted != 0) {
      if (!WriteProfileInt(firstStarted.Section(), firstStarted.Key(), 0))
        m_startupNotes << LoadString(ids::IDS_PROFILE_UNWRITABLE).arg(ProfileStore::instance().lastError());
    } else {
      const QFileInfo profile(ProfileStore::instance().filePath());
      if (!(profile.exists() ? profile.isWritable() : QFileInfo(profile.absolutePath()).isWritable()))
        m_startupNotes << LoadString(ids::IDS_PROFILE_UNWRITABLE).arg(QStringLiteral("%1: permission denied").arg(profile.filePath()));
    }
  }

  LoadJoystickCommandMap(m_settings.nJoystick);
  if (Services().loadScriptEngines) Services().loadScriptEngines();
  LoadListViewCols();
  ApplyMonitorSelection(false);
  if (m_bICMAvailable) m_icm.LoadSettings();
  if (Services().loadColorSettings) Services().loadColorSettings();
  ApplyPictureSettings();
}

void CQuirvelApp::ApplyPictureSettings() const {
  CodecSettings &codec = codecSettings();
  codec.jpegQuality = m_settings.nJPEGQuality;
  codec.jpegProgressive = m_settings.nJPEGProgressive != 0;
  codec.jpegNoChromaSubsampling = m_settings.nJPEGNoChromaSubsampling != 0;
  codec.gifInterlaced = m_settings.nGIFInterlaced != 0;
  codec.pngInterlaced = m_settings.nPNGInterlaced != 0;
  codec.keepPartialJpeg = (m_settings.nDebug & 16) != 0;
  ThumbnailCache::instance().setLimit(std::size_t(m_settings.nThumbCacheSize) << 20);
}

QList<SettingEntry> CQuirvelApp::EnumerateSettings() const { return SettingsTable::Entries(m_settings); }

std::optional<QString> CQuirvelApp::GetSettingText(const QString &key) const {
  const SettingRow *row = SettingsTable::Find(key);
  if (!row) return std::nullopt;
  return row->text(m_settings);
}

bool CQuirvelApp::SetSettingText(const QString &key, const QString &text) {
  const SettingRow *row = SettingsTable::Find(key);
  if (!row || !row->parse(m_settings, text)) return false;
  ApplyPictureSettings();
  return true;
}

void CQuirvelApp::ResetSettings() {
  SettingsTable::Reset(m_settings);
  ApplyPictureSettings();
}

bool CQuirvelApp::SaveSettings() { return SettingsTable::Save(m_settings, m_monitors.nMonitors); }

bool CQuirvelApp::SaveSetting(const QString &key) {
  const SettingRow *row = SettingsTable::Find(key);
  return row && SettingsTable::SaveOne(m_settings, *row);
}

void CQuirvelApp::WriteProfileColor(const QString &key, COLORREF color) {
  WriteProfileString(kSettings, key, ColorToString(color));
}

void CQuirvelApp::GetFullScreenRect(RECT *rect) const {
  if (!rect) return;
  const RECT &fixed = m_settings.rcFullScreen;
  if (fixed.isNull()) {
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
  if (fixed.left == -1 && fixed.top == -1) {
    *rect = RECT{0, 0, fixed.right - fixed.left, fixed.bottom - fixed.top};
    return;
  }
  *rect = fixed;
}

void CQuirvelApp::ApplyMonitorSelection(bool force) {
  RECT &area = m_settings.rcFullScreen;
  // A fixed rectangle wins over the monitor choice, unless the choice was just made.
  if (!area.isEmpty() && !force) return;
  area = RECT{};
  if (m_settings.nUseMonitorType != 1) return;
  bool any = false;
  for (int i = 0; i < m_monitors.nMonitors && i < 32 && i < int(m_monitors.pMonitorRects.size()); ++i) {
    if (!(std::uint32_t(m_settings.nUseTheseMonitors) & (1u << i))) continue;
    const RECT &m = m_monitors.pMonitorRects[std::size_t(i)];
    if (!any) {
      area = m;
      any = true;
    } else {
      area.left = std::min(area.left, m.left);
      area.top = std::min(area.top, m.top);
      area.right = std::max(area.right, m.right);
      area.bottom = std::max(area.bottom, m.bottom);
    }
  }
}

int CQuirvelApp::LoadJoystickCommandMap(int joystick) {
  m_input.pJoyCommands = ReadJoystickCommandMap(joystick);
  m_input.nJoyCommands = int(m_input.pJoyCommands.size());
  return m_input.nJoyCommands;
}

std::vector<JoyCommand> CQuirvelApp::ReadJoystickCommandMap(int joystick) const {
  // A damaged profile may claim any number of tools; the map has room for the tools there can be.
  const int count = GetProfileInt(QStringLiteral("CustomTools"), QStringLiteral("Count"), 0);
  const int tools = std::clamp(count, 0, kMaxCustomTools);
  auto key = [joystick](int command) { return QStringLiteral("Joy%1CmdBtn%2").arg(joystick).arg(command); };
  std::vector<JoyCommand> map;
  for (int i = 0; i < 17; ++i)
    map.push_back({i, std::uint32_t(GetProfileInt(kSettings, key(i), int(kJoystickDefaults[i])))});
  for (int k = 0; k < tools; ++k) map.push_back({100 + k, std::uint32_t(GetProfileInt(kSettings, key(100 + k), 0))});
  return map;
}

void CQuirvelApp::BuildMonitorTable() {
  QList<QRect> screens;
  if (m_features.monitorEnumeration && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    for (QScreen *s : QGuiApplication::screens()) screens << s->geometry();
    BuildMonitorTable(screens);
    return;
  }
  // Without monitor enumeration there is one monitor whose rectangle stays unknown (zero).
  m_monitors.nMonitors = 1;
  m_monitors.pMonitorRects.assign(2, RECT{});
}

void CQuirvelApp::BuildMonitorTable(const QList<QRect> &screens) {
  m_monitors.nMonitors = std::max(1, int(screens.size()));
  m_monitors.pMonitorRects.assign(std::size_t(m_monitors.nMonitors) + 1, RECT{});
  for (int i = 0; i < screens.size() && i < m_monitors.nMonitors; ++i) {
    const QRect &g = screens[i];
    m_monitors.pMonitorRects[std::size_t(i)] = RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  }
}
