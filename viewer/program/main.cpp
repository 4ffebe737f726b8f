// Entry point of the album viewer.
#include "app/commonhooks.h"
#include "viewer/viewerapp.h"
#include "viewer/viewerhooks.h"

namespace {
void installHooks() { InstallViewerHooks(); }
}  // namespace

int main(int argc, char **argv) {
  return ProgramMain(argc, argv, "QuirvelViewer", installHooks, viewer::InitInstance, viewer::ExitInstance);
}
