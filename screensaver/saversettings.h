// The screen saver's settings: section "ScreenSaver" of the profile the programs share. The main
// program's Test command writes "Album"; the settings dialog writes everything but "Visible".
// For several of the numbers 2 means: leave the main program's own setting as it is.
#pragma once

#include <QtCore/QString>

class ProfileStore;

inline constexpr const char *kSaverSection = "ScreenSaver";

struct SaverSettings {
  QString album;             // "Album": the album to show; empty: the logo instead
  int delay = 50;            // "Delay": time per picture in tenths of a second
  int displayComment = 2;    // "DisplayComment": 0 hidden, 1 shown, 2 as the album says
  int random = 2;            // "Random": 1 random order
  int shuffle = 0;           // "Shuffle": 1 each picture once before any repeats
  int multi = 2;             // "Multi": 1 several pictures at once, 0 one, 2 as the main program says
  int multiSubMode = 2;      // "MultiSubMode": 0 sequential, 1 random, 2 floating
  int visible = 0;           // "Visible": 1 shows the main program's window while it is driven
  int skipNonGraphic = 1;    // "SkipNonG": only pictures and videos take part
  int skipVideo = 0;         // "SkipVideo"
  QString keywordFilter;     // "KeywordFilter": only pictures with this keyword take part
  int multiX = 4;            // "MultiX": columns of the multi-picture show, 0 leaves the program's
  int multiY = 3;            // "MultiY": rows, likewise
  int silent = 0;            // "Silent": the album's silent flag during the show
  int useAllVirtSpace = 1;   // "UseAllVirtSpace": the show covers every monitor
  int setLastAsWallpaper = 0;  // "SetLastAsWallpaper": the last picture shown becomes the wallpaper

  static constexpr int kMaxDelaySeconds = 600;
  static constexpr int kMaxMultiCells = 20;

  static SaverSettings Read(const ProfileStore &profile);
  // Stores every setting but "Visible" under one lock; false when the profile could not be written.
  bool Write(ProfileStore &profile) const;

  // The time between two pictures: Delay x 100 + 1 milliseconds.
  int PictureIntervalMs() const;
};
