// The camera plug-in QPX_DareVir as the program sees it: initialised once with the program's
// functions, it reads its settings (the custom field of each field slot and the zoom factor, in
// the profile's section "Qpx_DareVir") and its configuration file (the tag map and the zoom
// factors of camera models); after a JPEG picture is added or reloaded it writes the picture's
// camera data into its custom fields; its set-up dialog edits the settings.
//
// The configuration file lies in the user's configuration folder beside the profile, named after
// the library ("QPX_DareVir.ini"); while the user has none, the map that ships inside the plug-in
// is read.
#pragma once

#include <QtCore/QString>
#include <array>

#include "plugins/camera/cameradata.h"
#include "plugins/camera/darevirhost.h"
#include "plugins/camera/tagmap.h"

class MyPicture;
class QWidget;

namespace darevir {

// One field slot: its id, its English name (the profile key that names its custom field), and the
// custom field it fills.
struct CameraField {
  int id = 0;
  QString englishName;
  QString fieldName;
};

// The longest display name and custom-field name taken from the program.
constexpr int kMaxDisplayName = 63;
constexpr int kMaxFieldName = 255;

class CDareVirApp {
 public:
  static CDareVirApp &Instance();

  // QPX_Init: binds the program's functions, reads the settings and the configuration file. 1 when
  // the program offers SetPictureCField and SetPictureComment, else 0. `libraryPath` names the
  // configuration file.
  int Init(HostResolver resolve, const QString &libraryPath);
  // QPX_PostLoadFileFunc: the picture's camera data into its custom fields; 0 when nothing can be
  // written, else 1 (also for files that are no JPEG or cannot be read).
  int PostLoadFile(MyPicture *picture, const QString &path);
  // QPX_Setup: the set-up dialog, modally over `parent`.
  int Setup(QWidget *parent);

  const DareVirHost &Host() const { return m_host; }
  const QString &Section() const { return m_section; }
  std::array<CameraField, kSlotCount> &Fields() { return m_fields; }
  double ZoomFactor() const { return m_zoomFactor; }
  const CameraTables &Tables() const { return m_tables; }
  const QString &ConfigPath() const { return m_configPath; }
  // What one reading needs, from the settings as they are now.
  CameraReadSettings ReadSettings() const;

 private:
  void LoadPluginTables();

  DareVirHost m_host;
  QString m_section = QString::fromLatin1("Qpx_DareVir");
  std::array<CameraField, kSlotCount> m_fields;
  double m_zoomFactor = 1;
  QString m_configPath;
  CameraTables m_tables;
};

// The configuration file of the library at `libraryPath`: its name with ".ini" in place of ".so",
// in the folder of the program's profile.
QString ConfigFilePath(const QString &libraryPath);
// The map that ships inside the plug-in, as a configuration file's text.
const QByteArray &DefaultConfiguration();

}  // namespace darevir
