// The installation, at start-up, of the slideshow's media: pages and videos in the full-screen
// window, the video reader of the picture loader, and the synchronisation dialog of the album
// windows.
#pragma once

void InstallSlideshowMedia();
