// The camera plug-in's settings, tables and calls.
#include "plugins/camera/darevirapp.h"

#include <QtCore/QFileInfo>
#include <memory>

#include "automation/pluginhost/qpx.h"
#include "platform/profilestore.h"
#include "plugins/camera/darevirtexts.h"
#include "plugins/camera/setupdlg.h"

// The configuration that ships inside the plug-in (QPX_DareVir.ini, embedded by the build).
const QByteArray &darevirDefaultConfiguration();

namespace darevir {

namespace {

// The values of one reading go to the picture's custom fields through the program.
class HostFieldSink : public CameraFieldSink {
 public:
  HostFieldSink(const DareVirHost &host, MyPicture *picture) : m_host(host), m_picture(picture) {}
  void text(const QString &field, const QString &value) override {
    m_host.setPictureCField(m_picture, utf16(field), utf16(value), 0);
  }
  void time(const QString &field, std::int32_t value) override {
    m_host.setPictureCField(m_picture, utf16(field), nullptr, value);
  }

 private:
  static const char16_t *utf16(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }
  const DareVirHost &m_host;
  MyPicture *m_picture;
};

}  // namespace

CDareVirApp &CDareVirApp::Instance() {
  static CDareVirApp app;
  return app;
}

int CDareVirApp::Init(HostResolver resolve, const QString &libraryPath) {
  m_host = DareVirHost();
  m_host.bind(std::move(resolve));
  m_section = Text(qpx::kName).left(32);
  double factor = 1;
  if (!LeadingNumber(m_host.profileString(m_section, QStringLiteral("ZoomFactor"), QStringLiteral("1")), &factor))
    factor = 1;
  m_zoomFactor = factor;
  m_configPath = ConfigFilePath(libraryPath);
  LoadPluginTables();
  return m_host.setPictureCField && m_host.setPictureComment ? 1 : 0;
}

void CDareVirApp::LoadPluginTables() {
  for (int i = 0; i < kSlotCount; ++i) {
    CameraField &field = m_fields[std::size_t(i)];
    field.id = kFirstSlot + i;
    field.englishName = Text(unsigned(field.id));
    field.fieldName.clear();
    // The field is named in the profile; by default after the slot's name in the program's
    // language, else in English. A program that has no texts to offer names none.
    if (!m_host.loadString) continue;
    QString display = m_host.programText(unsigned(field.id + 17921)).left(kMaxDisplayName);
    if (display.isEmpty()) display = field.englishName;
    field.fieldName = m_host.profileString(m_section, field.englishName, display).left(kMaxFieldName);
  }
  // The user's configuration file, or the one that ships with the plug-in while the user has none.
  if (QFileInfo(m_configPath).isFile()) {
    m_tables = LoadCameraTables(ProfileStore(m_configPath));
  } else {
    const std::unique_ptr<ProfileStore> builtIn = ProfileStore::fromText(DefaultConfiguration());
    m_tables = LoadCameraTables(*builtIn);
  }
}

CameraReadSettings CDareVirApp::ReadSettings() const {
  CameraReadSettings settings;
  for (int i = 0; i < kSlotCount; ++i) settings.slotFields[std::size_t(i)] = m_fields[std::size_t(i)].fieldName;
  settings.writeDates = m_host.setPictureComment != nullptr;
  settings.zoomFactor = m_zoomFactor;
  settings.tables = &m_tables;
  return settings;
}

int CDareVirApp::PostLoadFile(MyPicture *picture, const QString &path) {
  if (!m_host.setPictureCField || !picture) return 0;
  HostFieldSink sink(m_host, picture);
  ReadCameraFile(path, ReadSettings(), sink);
  return 1;
}

int CDareVirApp::Setup(QWidget *parent) {
  CDareVirSetupDlg dialog(*this, parent);
  RunModal(dialog);
  return 0;
}

QString ConfigFilePath(const QString &libraryPath) {
  QString name = QFileInfo(libraryPath).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("QPX_DareVir");
  return QFileInfo(ProfileStore::defaultPath()).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".ini");
}

const QByteArray &DefaultConfiguration() { return darevirDefaultConfiguration(); }

}  // namespace darevir
