// The functions the program exports to plug-ins for albums. C linkage; texts are UTF-16
// (char16_t), zero-terminated, the caller's. An album is a token a plug-in got from the program
// (QPX_PostLoadFileFunc, GetContext): one that is no longer open reads as none.
#pragma once

class CQuirvelDoc;
class MyPicture;

extern "C" {
// Adds a file to the album (kind from its extension) and returns its picture, the one already in
// the album when it holds the file; a folder is added through the album's window and gives null,
// as do a missing path and a file of no known kind.
MyPicture *qpxAddPicture(CQuirvelDoc *album, const char16_t *path);
// The album's windows lay their pictures out again and repaint, and so does the full-screen window.
void ReDrawDoc(CQuirvelDoc *album);
}
