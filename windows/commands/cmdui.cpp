// Command maps: handlers by id, searched in the order they were added.
#include "windows/commands/cmdui.h"

#include <algorithm>

void CommandMap::On(int id, std::function<void()> handler, Updater update) {
  // The wrapper drops the id, since a handler for a single id has no use for it. It counts as a
  // handler even around an empty function, so the handler passed in must be callable.
  m_entries.push_back({id, id, [h = std::move(handler)](int) { h(); }, std::move(update)});
}

void CommandMap::OnRange(int first, int last, Handler handler, Updater update) {
  m_entries.push_back({first, last, std::move(handler), std::move(update)});
}

void CommandMap::OnUpdate(int id, Updater update) { m_entries.push_back({id, id, {}, std::move(update)}); }

void CommandMap::OnUpdateRange(int first, int last, Updater update) {
  m_entries.push_back({first, last, {}, std::move(update)});
}

// Entries that carry only an update handler are passed over, so an OnUpdate entry added before the
// On entry of the same id does not swallow the command.
bool CommandMap::Dispatch(int id) const {
  if (!Allowed(id)) return false;
  for (const Entry &e : m_entries) {
    if (id >= e.first && id <= e.last && e.handler) {
      e.handler(id);
      return true;
    }
  }
  return false;
}

bool CommandMap::Update(CmdUI &ui) const {
  if (!Allowed(ui.id)) {
    // A command the map has but may not run shows disabled, whoever else might handle it.
    if (std::none_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return ui.id >= e.first && ui.id <= e.last; }))
      return false;
    ui.Enable(false);
    return true;
  }
  // Returning false leaves ui as it came, so a later target, or the router's fallback on Handles,
  // can still decide.
  for (const Entry &e : m_entries) {
    if (ui.id >= e.first && ui.id <= e.last && e.update) {
      e.update(ui);
      return true;
    }
  }
  return false;
}

bool CommandMap::Handles(int id) const {
  if (!Allowed(id)) return false;
  for (const Entry &e : m_entries) {
    if (id >= e.first && id <= e.last && e.handler) return true;
  }
  return false;
}
