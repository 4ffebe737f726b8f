// The screen saver's settings in the shared profile.
#include "screensaver/saversettings.h"

#include <algorithm>

#include "platform/profilestore.h"

namespace {

// Read and Write share this one name, so what one stores the other finds.
const QString kSection = QString::fromLatin1(kSaverSection);

}  // namespace

SaverSettings SaverSettings::Read(const ProfileStore &profile) {
  SaverSettings s;
  // Each call below passes the field itself as the default. It still holds its initial value from
  // the struct at that point, so the defaults are kept in one place: a profile without "Delay"
  // gives 50.
  const auto number = [&](const char *key, int defaultValue) {
    return profile.readInt(kSection, QString::fromLatin1(key), defaultValue);
  };
  s.album = profile.readString(kSection, QStringLiteral("Album"));
  // Taken over unchecked, as are the other numbers except the two grid sizes; PictureIntervalMs
  // limits the delay when it is used.
  s.delay = number("Delay", s.delay);
  s.displayComment = number("DisplayComment", s.displayComment);
  s.random = number("Random", s.random);
  s.shuffle = number("Shuffle", s.shuffle);
  s.multi = number("Multi", s.multi);
  s.multiSubMode = number("MultiSubMode", s.multiSubMode);
  s.visible = number("Visible", s.visible);
  s.skipNonGraphic = number("SkipNonG", s.skipNonGraphic);
  s.skipVideo = number("SkipVideo", s.skipVideo);
  s.keywordFilter = profile.readString(kSection, QStringLiteral("KeywordFilter"));
  // The profile is a text file anyone may edit: what sizes the show stays in the dialog's range.
  s.multiX = std::clamp(number("MultiX", s.multiX), 0, kMaxMultiCells);
  // A value of 50 becomes 20 and -3 becomes 0, which leaves the program's own count.
  s.multiY = std::clamp(number("MultiY", s.multiY), 0, kMaxMultiCells);
  s.silent = number("Silent", s.silent);
  s.useAllVirtSpace = number("UseAllVirtSpace", s.useAllVirtSpace);
  s.setLastAsWallpaper = number("SetLastAsWallpaper", s.setLastAsWallpaper);
  return s;
}

bool SaverSettings::Write(ProfileStore &profile) const {
  // The changes are gathered first and handed over in one call, so there is a single result to
  // report for the whole set.
  QList<ProfileStore::Change> changes;
  const auto put = [&](const char *key, const QString &value) {
    changes.append({kSection, QString::fromLatin1(key), value});
  };
  // Numbers are stored as decimal text through the same path as the strings.
  const auto putNumber = [&](const char *key, int value) { put(key, QString::number(value)); };
  put("Album", album);
  putNumber("Delay", delay);
  putNumber("DisplayComment", displayComment);
  putNumber("Random", random);
  putNumber("Shuffle", shuffle);
  putNumber("Multi", multi);
  putNumber("MultiSubMode", multiSubMode);
  putNumber("SkipNonG", skipNonGraphic);
  putNumber("SkipVideo", skipVideo);
  put("KeywordFilter", keywordFilter);
  putNumber("MultiX", multiX);
  putNumber("MultiY", multiY);
  putNumber("Silent", silent);
  putNumber("UseAllVirtSpace", useAllVirtSpace);
  putNumber("SetLastAsWallpaper", setLastAsWallpaper);
  // A false here makes the dialog's OnOK show the profile's last error and stay open.
  return profile.apply(changes);
}

// 50 gives 5001 ms, -5 counts as 0 and gives 1 ms, and 9000 is cut to 6000 and gives 600001 ms.
// The limit is applied before the multiplication, so a huge number cannot overflow, and the added
// 1 means the interval is never 0.
int SaverSettings::PictureIntervalMs() const {
  // A negative or absurd delay from a hand-edited profile still gives a timer Qt accepts.
  return std::clamp(delay, 0, kMaxDelaySeconds * 10) * 100 + 1;
}
