// One of the writers of ProfileStore.TwoProcessesWritingAtOnceLoseNoKey: writes the keys
// p<writer>_0 ... p<writer>_<count-1> of section Race into the profile named, one write each.
//
//   profile_writer <profile path> <writer> <count>
//
// A program of its own rather than a fork of the test, whose other threads may hold a lock of the
// allocator at the moment of the fork and leave the child waiting on it for ever.
#include <QtCore/QCoreApplication>
#include <cstdlib>

#include "platform/profilestore.h"

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  QCoreApplication app(argc, argv);
  ProfileStore profile(QString::fromLocal8Bit(argv[1]));
  const int writer = std::atoi(argv[2]), count = std::atoi(argv[3]);
  bool ok = true;
  for (int i = 0; i < count; ++i)
    ok = profile.writeInt(QStringLiteral("Race"), QStringLiteral("p%1_%2").arg(writer).arg(i), i) && ok;
  return ok ? 0 : 1;
}
