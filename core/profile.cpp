// The application's access to the settings profile.
#include "core/app.h"
#include "platform/profilestore.h"

// Forwards string and integer settings to the one shared ProfileStore and keeps no state of its
// own; the readers hand the caller's default on to the store, and the writers return the store's
// bool unchanged.
QString CQuirvelApp::GetProfileString(const QString &section, const QString &key, const QString &def) const {
  return ProfileStore::instance().readString(section, key, def);
}

int CQuirvelApp::GetProfileInt(const QString &section, const QString &key, int def) const {
  return ProfileStore::instance().readInt(section, key, def);
}

bool CQuirvelApp::WriteProfileString(const QString &section, const QString &key, const QString &value) {
  return ProfileStore::instance().writeString(section, key, value);
}

bool CQuirvelApp::WriteProfileInt(const QString &section, const QString &key, int value) {
  return ProfileStore::instance().writeInt(section, key, value);
}
