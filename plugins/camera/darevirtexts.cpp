// The camera plug-in's texts.
#include "plugins/camera/darevirtexts.h"

#include "automation/pluginhost/qpx.h"
#include "core/moduleversion.h"

namespace darevir {

// An empty result means that the id has no text: QPX_GetString turns it into 0 and leaves its
// buffer untouched. A text added here must therefore not be empty if the program is to see it.
QString Text(unsigned id) {
  switch (id) {
    case qpx::kSignature: return QString::fromUtf16(qpx::kSignatureText);
    // The lowest program version it runs in: the one it was built with.
    case qpx::kMinVersion: return GetModuleVersionString();
    // Called after a picture is added or reloaded, and nothing else.
    case qpx::kFlags: return QString::number(qpx::kRequired | qpx::kPostLoad);
    // CDareVirApp's m_section repeats this name as its own literal, so a change to one must be
    // made in the other too.
    case qpx::kName: return QString::fromLatin1(kPluginName);
    case qpx::kTitle: return QStringLiteral("Digital still camera image information extractor");
    case qpx::kDescription:
      return QStringLiteral(
          "Analyses the pictures taken by the camera and retrieves information (date, time, camera mode, "
          "apperture,...).\nInformation is placed in picture custom fields.\nFor JPEG/Exif and APP-12 JPEG files.");
    case qpx::kFreeText: return QStringLiteral("QPX_DareVir, the camera-data extension of Quirvel, by Corvantis.");
    // The names from here to 215 are identifiers rather than captions. The set-up dialog saves a
    // slot's custom field under its English name, so rewording one would leave the value already
    // stored in a profile under the old key. Their order matters as well: the dialog's eight edits
    // stand for 201 to 208 in turn.
    case 201: return QStringLiteral("Date");
    case 202: return QStringLiteral("Time");
    case 203: return QStringLiteral("Shutter");
    case 204: return QStringLiteral("Aperture");
    case 205: return QStringLiteral("Flash");
    case 206: return QStringLiteral("Zoom");
    case 207: return QStringLiteral("Macro");
    case 208: return QStringLiteral("Resolution");
    case 209: return QStringLiteral("ImageDescription");
    case 210: return QStringLiteral("UserComment");
    case 211: return QStringLiteral("Title");
    case 212: return QStringLiteral("Comment");
    case 213: return QStringLiteral("Author");
    case 214: return QStringLiteral("Keywords");
    case 215: return QStringLiteral("Subject");
    default: return QString();
  }
}

}  // namespace darevir
