// Entry point of the main program.
#include <QtCore/QStringList>

#include "app/commonhooks.h"
#include "app/programhooks.h"
#include "core/app.h"

namespace {
// ProgramMain takes plain function pointers, while InitInstance and ExitInstance are called on
// theApp, so these two wrappers bridge the gap.
bool initInstance(const QStringList &arguments) { return theApp.InitInstance(arguments); }
int exitInstance() { return theApp.ExitInstance(); }
}  // namespace

int main(int argc, char **argv) {
  return ProgramMain(argc, argv, "Quirvel", InstallProgramHooks, initInstance, exitInstance);
}
