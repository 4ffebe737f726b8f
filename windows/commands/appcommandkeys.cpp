// Application keys.
#include "windows/commands/appcommandkeys.h"

#include <QtCore/Qt>

#include "resources/ids.h"

// Translates a Qt key code into a command id with a single switch, keeping no state and running
// nothing itself, so the caller must carry out the command and check for 0 first.
int CommandForApplicationKey(int qtKey, bool fullScreenOpen) {
  switch (qtKey) {
    case Qt::Key_Back:
    case Qt::Key_MediaPrevious:
    case Qt::Key_AudioRewind: return ids::ID_PREVIOUS_PICTURE2;
    case Qt::Key_Forward:
    case Qt::Key_MediaNext:
    case Qt::Key_AudioForward: return ids::ID_NEXT_PICTURE2;
    case Qt::Key_Search:
    case Qt::Key_Find: return ids::ID_FIND;
    case Qt::Key_MediaStop: return ids::ID_QUIT_SLIDESHOW;
    case Qt::Key_MediaTogglePlayPause: return fullScreenOpen ? ids::ID_AUTOMATIC_SLIDESHOW2 : ids::ID_PLAY;
    case Qt::Key_Help: return ids::ID_HELP_FINDER;
    case Qt::Key_New: return ids::ID_FILE_NEW;
    case Qt::Key_Open: return ids::ID_FILE_OPEN;
    case Qt::Key_Close: return ids::ID_FILE_CLOSE;
    case Qt::Key_Save: return ids::ID_FILE_SAVE;
    case Qt::Key_Copy: return ids::ID_COPY_PICTURE;
    case Qt::Key_Paste: return ids::ID_PASTE_IMAGE;
    // Unlike the combined play/pause key, the separate play and pause keys ignore fullScreenOpen
    // and each stand for one fixed command.
    case Qt::Key_MediaPlay: return ids::ID_PLAY;
    case Qt::Key_MediaPause: return ids::ID_AUTOMATIC_SLIDESHOW2;
    default: return 0;
  }
}
