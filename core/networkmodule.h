// Loading the network module (platform/network/netmodule.h) from beside the program, or from the
// installed library folder, the first time picture sharing or a download needs it; it stays loaded
// until the program ends.
#pragma once

#include <QtCore/QString>

class NetworkModule;

// The module, or null with *error saying, in the user's language, why it cannot be loaded (said
// once to the log). Safe from any thread: downloads run on workers too.
NetworkModule *TheNetworkModule(QString *error = nullptr);
