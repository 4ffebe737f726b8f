// The profile's list of plug-in libraries: section "QPX_U", values "Qpx_1", "Qpx_2", ... without
// gaps, each the path of one library. Start-up loads what it names; the setup sheet's QPX page
// rewrites it after adding or removing a plug-in.
#pragma once

#include <QtCore/QStringList>

// The paths of the list, up to the first empty value.
QStringList ReadXtensionList();
// The list rewritten from the application's loaded plug-ins; returns the number of entries written.
int SaveXtensionList();
