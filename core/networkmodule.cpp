// Loading the network module once.
#include "core/networkmodule.h"

#include "core/app.h"
#include "platform/dynlib.h"
#include "platform/network/netmodule.h"
#include "resources/ids/sharing_ids.h"

// Gives a function-local static holder, one for all callers, a loader that returns the module or
// turns the failure reason into a translated message.
NetworkModule *TheNetworkModule(QString *error) {
  static ProgramModuleOnce<NetworkModule> once;
  return once.Get(
      [](QString *error) {
        QString why;
        NetworkModule *module = CreateProgramModule<NetworkModule>(netmodule::kModuleFileName, netmodule::kEntryPoint,
                                                                   netmodule::kInterfaceVersion, &why);
        // The error set below is the lambda's own parameter, which hides the outer pointer that
        // may be null.
        if (!module) {
          *error = theApp.LoadString(ids::IDS_NETWORK_MODULE_MISSING).arg(why);
          theApp.WriteLog(*error, QStringLiteral("NETWORK"));
        }
        return module;
      },
      error);
}
