// What the settings-profile fuzz target does with one input, shared with the ordinary tests that
// replay past finds: the input is the profile file; every value its names reach is read, one value
// is written, and a fresh read of the written file must reach the same values (and the new one)
// under the same names, with the same verdict on damaged lines. Returns an empty text, or what
// went wrong.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "platform/profilestore.h"

namespace profile_fuzz {

// Section and key names compare without case: the snapshot keys them folded.
using Snapshot = QMap<QString, QMap<QString, QString>>;

inline Snapshot snapshot(const ProfileStore &store) {
  Snapshot all;
  for (const QString &section : store.sections()) {
    for (const QString &key : store.keys(section)) {
      const std::optional<QString> value = store.value(section, key);
      all[section.toCaseFolded()][key.toCaseFolded()] = value.value_or(QStringLiteral("<unreachable>"));
    }
  }
  return all;
}

// A folder in memory where there is one: every input goes through the profile's own write path,
// which syncs the file, and a sync to a real disk would hold the fuzzer to a few dozen inputs a
// second.
inline QString memoryFolder() {
  for (const QString &candidate : {QStringLiteral("/dev/shm"), qEnvironmentVariable("XDG_RUNTIME_DIR")}) {
    const QFileInfo info(candidate);
    if (!candidate.isEmpty() && info.isDir() && info.isWritable()) return candidate;
  }
  return QDir::tempPath();
}

// The folder of the profile file that every input becomes.
inline const QTemporaryDir &workFolder() {
  static QTemporaryDir dir(memoryFolder() + QStringLiteral("/quirvel-profile-fuzz-XXXXXX"));
  return dir;
}

inline QString run(const std::uint8_t *data, std::size_t size) {
  const QTemporaryDir &dir = workFolder();
  if (!dir.isValid()) return QString();
  const QString path = dir.filePath(QStringLiteral("Quirvel.ini"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  Snapshot expected;
  bool damaged = false;
  {
    ProfileStore store(path);
    expected = snapshot(store);
    damaged = store.hadDamagedLines();
    if (!store.writeString(QStringLiteral("QuirvelFuzz"), QStringLiteral("Key"), QStringLiteral("Value")))
      return QStringLiteral("a write failed: ") + store.lastError();
  }
  expected[QStringLiteral("quirvelfuzz")][QStringLiteral("key")] = QStringLiteral("Value");
  ProfileStore fresh(path);
  if (snapshot(fresh) != expected) return QStringLiteral("a value changed or was lost when the file was written");
  if (fresh.hadDamagedLines() != damaged) return QStringLiteral("the damaged lines were not kept as they were");
  return QString();
}

}  // namespace profile_fuzz
