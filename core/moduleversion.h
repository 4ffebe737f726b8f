// The version text of the system's modules: the program and the plug-ins built with it carry the
// project version of the build. Header-only, so that a plug-in has it without the album core.
#pragma once

#include <QtCore/QString>

#include "core/version.h"

// "major.minor", or "major.minor.revision" when the revision is set, with "+ Beta %2d" of the build
// appended when the build is set.
inline QString FormatModuleVersion(int major, int minor, int revision, int build) {
  QString text = revision == 0 ? QString::asprintf("%d.%1d", major, minor)
                               : QString::asprintf("%d.%1d.%1d", major, minor, revision);
  if (build != 0) text += QString::asprintf("+ Beta %2d", build);
  return text;
}

// The version text of this build; "1.00" when the build carries no version.
inline QString GetModuleVersionString() {
#if QUIRVEL_HAS_VERSION
  return FormatModuleVersion(QUIRVEL_VERSION_MAJOR, QUIRVEL_VERSION_MINOR, QUIRVEL_VERSION_REVISION,
                             QUIRVEL_VERSION_BUILD);
#else
  return QStringLiteral("1.00");
#endif
}
