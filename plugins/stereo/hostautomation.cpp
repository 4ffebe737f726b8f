// Calling the program's automation members.
#include "plugins/stereo/hostautomation.h"

#include <vector>

namespace hostauto {

bool Call(AutoDispatch *object, int id, unsigned kind, std::initializer_list<AutoVariant> args, AutoVariant *result) {
  if (!object) return false;
  std::vector<AutoVariant> arguments(args);
  try {
    AutoVariant value = object->invoke(id, kind, arguments);
    if (result) *result = std::move(value);
    return true;
  } catch (...) {
    // Nothing crosses back into the program: a member that failed gives no result.
    return false;
  }
}

AutoObject CallForObject(AutoDispatch *object, int id, std::initializer_list<AutoVariant> args) {
  AutoVariant result;
  if (!Call(object, id, autoinvoke::kMethod, args, &result) || !result.isObject()) return AutoObject();
  return AutoObject(result.objectValue());
}

long GetLong(AutoDispatch *object, int id, long fallback) {
  AutoVariant result;
  if (!Call(object, id, autoinvoke::kPropertyGet, {}, &result)) return fallback;
  try {
    return result.toLong();
  } catch (...) {
    return fallback;
  }
}

QString GetText(AutoDispatch *object, int id) {
  AutoVariant result;
  if (!Call(object, id, autoinvoke::kPropertyGet, {}, &result)) return QString();
  try {
    return result.toString();
  } catch (...) {
    return QString();
  }
}

bool Put(AutoDispatch *object, int id, const AutoVariant &value) {
  return Call(object, id, autoinvoke::kPropertyPut, {value});
}

void Application::attach(AutoDispatch *application) {
  detach();
  if (!application) return;
  m_app = application;
  // The plug-in holds the object for its whole life, as any client of the object model would.
  if (!Call(m_app, app::kAddRef, autoinvoke::kMethod, {})) m_app = nullptr;
}

void Application::detach() {
  if (!m_app) return;
  Call(m_app, app::kRelease, autoinvoke::kMethod, {});
  m_app = nullptr;
}

}  // namespace hostauto
