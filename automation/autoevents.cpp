// Connecting event sinks to an object and firing its events to them.
#include "automation/autoevents.h"

#include <algorithm>

#include "automation/automembertable.h"

void AutoEventSource::connect(const std::shared_ptr<AutoEventSink> &sink) {
  if (!sink) return;
  std::erase_if(m_sinks, [](const std::weak_ptr<AutoEventSink> &s) { return s.expired(); });
  m_sinks.push_back(sink);
}

bool AutoEventSource::isConnected() const {
  return std::any_of(m_sinks.begin(), m_sinks.end(), [](const std::weak_ptr<AutoEventSink> &s) { return !s.expired(); });
}

AutoVariant AutoEventSource::fire(int id, std::span<AutoVariant> args) {
  AutoVariant result;
  if (id < 1 || id > m_events.count()) return result;
  // The handlers run script code, which may connect further sinks to this object.
  const std::vector<std::weak_ptr<AutoEventSink>> sinks = m_sinks;
  for (const std::weak_ptr<AutoEventSink> &weak : sinks)
    if (const std::shared_ptr<AutoEventSink> sink = weak.lock()) result = sink->onEvent(id, args);
  return result;
}

AutoVariant AutoEventSource::fire(QStringView name, std::span<AutoVariant> args) {
  const int id = m_events.find(name);
  return id > 0 ? fire(id, args) : AutoVariant();
}
