// The firing side of an object's events: the sinks connected to it, held weakly so that a sink
// whose owner let it go (a script that ended) drops out, and the call of every live sink in the
// order they connected. An object that fires events keeps one and answers eventTable and
// connectEvents from it.
#pragma once

#include <QtCore/QStringView>
#include <memory>
#include <span>
#include <vector>

#include "automation/autodispatch.h"
#include "automation/autovariant.h"

class AutoEventSource {
 public:
  // events: the object's event table, which outlives the source (a table of its class).
  explicit AutoEventSource(const AutoMemberTable &events) : m_events(events) {}

  const AutoMemberTable &table() const { return m_events; }
  void connect(const std::shared_ptr<AutoEventSink> &sink);
  // Whether a live sink is connected.
  bool isConnected() const;
  // Fires the event with that id to every live sink; the result is the last sink's (Empty when
  // none took it). A sink may connect or drop sinks while it runs: those fire from the next event.
  AutoVariant fire(int id, std::span<AutoVariant> args);
  // The same by the event's name (without case); an unknown name fires nothing.
  AutoVariant fire(QStringView name, std::span<AutoVariant> args);

 private:
  const AutoMemberTable &m_events;
  std::vector<std::weak_ptr<AutoEventSink>> m_sinks;
};
