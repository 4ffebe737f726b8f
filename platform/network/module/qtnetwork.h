// The module's classes on Qt Network (netmodule.h), made by its entry.
#pragma once

#include "platform/network/netmodule.h"

std::unique_ptr<NetLink> CreateQtNetLink();
std::unique_ptr<NetListener> CreateQtNetListener(std::function<void(std::unique_ptr<NetLink>)> incoming);
std::unique_ptr<HttpSession> CreateQtHttpSession(HttpSession::Options options);
