// The network module's one exported function and its object.
#include <QtNetwork/QNetworkProxyFactory>

#include "platform/network/module/qtnetwork.h"

namespace {

class QtNetworkModule final : public NetworkModule {
 public:
  std::unique_ptr<NetLink> CreateLink() override { return CreateQtNetLink(); }
  std::unique_ptr<NetListener> CreateListener(std::function<void(std::unique_ptr<NetLink>)> incoming) override {
    return CreateQtNetListener(std::move(incoming));
  }
  std::unique_ptr<HttpSession> CreateHttpSession(HttpSession::Options options) override {
    return CreateQtHttpSession(std::move(options));
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT NetworkModule *QuirvelCreateNetworkModule(int interfaceVersion) {
  if (interfaceVersion != netmodule::kInterfaceVersion) return nullptr;
  static QtNetworkModule *module = [] {
    // Web requests go through the proxy the desktop is set up with.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return new QtNetworkModule;
  }();
  return module;
}
