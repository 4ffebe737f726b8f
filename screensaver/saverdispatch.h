// The members of the main program's object model that the screen saver calls, by the dispatch id
// the program gives each one (its place in the object's member table): the saver calls by number,
// so these numbers are the contract between the two programs.
#pragma once

namespace saverdispatch {

namespace app {
constexpr int Visible = 1;
constexpr int nMultiX = 8;
constexpr int nMultiY = 9;
constexpr int nUseNavigation = 19;
constexpr int nState = 21;
constexpr int bMultiMode = 23;
constexpr int nMultiSubMode = 24;
constexpr int FullScreenRect = 28;
constexpr int LoadAlbum = 35;
constexpr int Release = 50;
constexpr int GetFullScreenView = 55;
}  // namespace app

namespace album {
constexpr int bSilent = 6;
constexpr int nCropMode = 15;
constexpr int nCurrentPicture = 23;
constexpr int nDisplayMode = 30;
constexpr int nbPicture = 33;
constexpr int nDisplayMode2 = 38;
constexpr int DisplayPicture = 41;
constexpr int CloseDisplay = 42;
constexpr int GetPicture = 43;
constexpr int CvtNumPic = 63;
constexpr int ReDrawFullScreen = 66;
}  // namespace album

namespace picture {
constexpr int lStatus = 14;
constexpr int next = 16;
constexpr int HasKeyword = 32;
constexpr int SetAsWallpaper = 59;
}  // namespace picture

namespace rect {
constexpr int x = 1;
constexpr int y = 2;
constexpr int w = 3;
constexpr int h = 4;
}  // namespace rect

namespace fullscreen {
constexpr int PlayTransition = 17;
}  // namespace fullscreen

}  // namespace saverdispatch
