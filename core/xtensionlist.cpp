// The profile's plug-in list and the look-up of loaded plug-ins by name.
#include "core/xtensionlist.h"

#include "core/app.h"
#include "platform/profilestore.h"

namespace {
// Keeps plug-in paths as numbered profile entries, rebuilt from the loaded plug-ins, and finds a
// loaded plug-in by name.
const QString kSection = QStringLiteral("QPX_U");
QString entryKey(int n) { return QStringLiteral("Qpx_%1").arg(n); }
}  // namespace

QStringList ReadXtensionList() {
  QStringList paths;
  for (int n = 1;; ++n) {
    const QString path = theApp.GetProfileString(kSection, entryKey(n));
    if (path.isEmpty()) break;
    paths << path;
  }
  return paths;
}

int SaveXtensionList() {
  ProfileStore &store = ProfileStore::instance();
  QList<ProfileStore::Change> changes;
  // Removals are queued ahead of the new values: with five old entries and three plug-ins, 4 and 5
  // get only a removal.
  for (int n = 1;; ++n) {
    if (store.readString(kSection, entryKey(n)).isEmpty()) break;
    changes.append({kSection, entryKey(n), std::nullopt});
  }
  int written = 0;
  for (QuirvelXtension *x : theApp.m_plugins) {
    // Skipped plug-ins use up no number, since a gap would end ReadXtensionList early.
    if (!x || !x->IsLoaded() || x->m_strPath.isEmpty()) continue;
    changes.append({kSection, entryKey(++written), x->m_strPath});
  }
  store.apply(changes);
  return written;
}

// The match is case-sensitive, and the first of several equal names wins.
QuirvelXtension *CQuirvelApp::FindXtension(const QString &name) const {
  for (QuirvelXtension *x : m_plugins)
    if (x && x->IsLoaded() && x->m_strName == name) return x;
  return nullptr;
}
