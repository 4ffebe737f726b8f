// The slideshow the screen saver runs through the main program: it reaches (or starts) the program,
// has it open the album, changes the program's settings that the show needs (navigation flags,
// multi-picture mode and its grid, the full-screen rectangle, the album's silent flag and display
// mode), picks each picture itself and tells the program which one to show, and at the end puts
// back exactly what it changed, each value as it was read before.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "screensaver/automationlink.h"
#include "screensaver/pictureorder.h"
#include "screensaver/saversettings.h"

class SaverSlideshow {
 public:
  // One eligible picture: its number in the album window (what nCurrentPicture takes) and its
  // place in the album (what GetPicture takes).
  struct Entry {
    int shown;
    int position;
  };
  enum class Step {
    Shown,    // the next picture is on the screen; the next step after IntervalMs()
    Waiting,  // a video or a play command holds the show; ask again after kWaitMs
    Closed,   // the program's show is gone (the user ended it there)
  };
  static constexpr int kWaitMs = 250;

  // serviceName: the program's bus name (empty: the program's own).
  SaverSlideshow(const SaverSettings &settings, PictureOrder::Draw draw, const QString &serviceName = QString());
  ~SaverSlideshow();
  SaverSlideshow(const SaverSlideshow &) = delete;
  SaverSlideshow &operator=(const SaverSlideshow &) = delete;

  // Reaches the program and starts the show over the virtual screen. False when no show can run
  // (no album set, the program or the album not there, no eligible picture, a call that failed);
  // whatever was changed by then is already put back, and why is in Failure().
  bool Start(const QRect &virtualScreen);
  // Shows the next picture, unless the program's show holds or has gone. Throws AutomationFailure
  // when the program does not answer.
  Step Next();
  // Puts everything back, closes the program's show and lets the program go; once.
  void Finish();

  bool Running() const { return m_album.has_value(); }
  int IntervalMs() const { return m_settings.PictureIntervalMs(); }
  const QString &Failure() const { return m_failure; }
  const std::vector<Entry> &Pictures() const { return m_pictures; }

 private:
  struct Saved {
    std::optional<QVariant> navigation, multiMode, multiSubMode, multiX, multiY, silent, displayMode, displayMode2;
    std::optional<QRect> fullScreen;
  };

  void SetUp(const QRect &virtualScreen);
  QRect ReadFullScreenRect() const;
  void WriteFullScreenRect(const QRect &to) const;
  void BuildPictureList();
  bool IsEligible(const RemoteObject &picture, qint64 displayMode) const;
  void ShowPicture(int listPosition);
  void PlayFirstTransition();
  void Restore();
  void ReleaseProgram(bool callRelease);

  SaverSettings m_settings;
  QString m_serviceName;
  PictureOrder m_order;
  std::unique_ptr<AutomationLink> m_link;
  std::optional<RemoteObject> m_app;
  std::optional<RemoteObject> m_album;
  Saved m_saved;
  std::vector<Entry> m_pictures;
  int m_shownListPosition = -1;
  bool m_sawShow = false;
  QString m_failure;
};
