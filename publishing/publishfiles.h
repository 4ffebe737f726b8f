// What the publish dialog collects besides the album's pictures: the files a play command names,
// the pictures an HTML page shows and the files of a folder. Each is a list of paths; the dialog
// decides which of them join its list.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class CQuirvelDoc;

// The files of a play command's items that name a file of their own (sounds, music, media and
// script files), as the album resolves them, in the order of the items.
QStringList PlayCommandFiles(const QString &playCommand, const CQuirvelDoc *album);
// The pictures an HTML page shows (its img elements), each reference joined to the page's folder.
// References with a URL scheme (http:, data:, file: ...) name no file of the page and are left
// out; a page that cannot be read gives none.
QStringList HtmlPageImages(const QString &pagePath);
// The files of a folder in name order (and of its sub-folders, when asked, after the folder's own
// files); names that begin with "." are passed over, and links to folders are not followed.
QStringList FolderFiles(const QString &folder, bool subFolders);
