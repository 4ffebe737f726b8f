// The transition catalogue that albums ask for random transitions, answered from the program's
// engine and its list, and the installation of both, with the album windows' Transitions dialog,
// at start-up.
#include "slideshow/transitionservices.h"

#include "core/albumservices.h"
#include "core/app.h"
#include "core/services.h"
#include "slideshow/picturetransitionsdlg.h"
#include "slideshow/transitionengine.h"

namespace {

class EngineCatalog : public TransitionCatalog {
 public:
  bool IsAvailable() const override { return TheTransitionEngine() != nullptr; }
  bool EnsureEnumerated() override { return IsAvailable() && EnumerateTransitions() > 0; }
  int EnabledCount() const override { return CTransitionEngine::CountEnabled(); }
  bool EnabledTransition(int n, GUID *id) const override {
    const TransitionInfo *entry = CTransitionEngine::GetEnabledTransition(n);
    if (!entry || !id) return false;
    *id = entry->classId;
    return true;
  }
};

}  // namespace

CTransitionEngine *TheTransitionEngine() { return dynamic_cast<CTransitionEngine *>(theApp.m_pTransitions.get()); }

void InstallTransitionServices() {
  static EngineCatalog catalog;
  Services().createTransitionEngine = [] { return new CTransitionEngine; };
  TheAlbumServices().transitions = &catalog;
  InstallPictureTransitionsDialog();
}
