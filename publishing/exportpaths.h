// Where an export's files go. Names come from the album (picture names with their parent folders,
// the thumbnail affix, the album's title) and from the settings; every one is joined below the
// chosen output folder through JoinInFolder, which refuses a name that would lead out of it.
#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>

class MyPicture;
struct ExportSettings;

// The folder and a relative name below it, "/" between them. Parts are separated by "/" or "\";
// empty and "." parts are dropped. False (and *out untouched) for a name that would leave the
// folder: a ".." part, a name starting with a separator or a drive, or nothing left at all.
bool JoinInFolder(const QString &folder, const QString &relative, QString *out);

// The save type of a picture's thumbnail file: JPEG/GIF (16) and JPEG/PNG (17) become GIF or PNG
// for a thumbnail of at most 256 colours and JPEG otherwise (also without a thumbnail); other
// types stay.
int ThumbnailSaveType(int saveType, const MyPicture &picture);

// The name of a picture's thumbnail file relative to the output folder: the thumbnails' sub-folder,
// the picture's name with as many parent folders as the sub-folder level asks, the affix appended
// to or prepended before the name, and the extension of the save type ("/" between the parts).
QString ThumbnailRelativeName(const ExportSettings &settings, const MyPicture &picture);
// The same for a save type already known (ThumbnailSaveType).
QString ThumbnailRelativeName(const ExportSettings &settings, const MyPicture &picture, int type);

// Inserts the affix before the extension of the name's last part (appended at its end when it has
// none), or in front of the last part.
QString AffixedName(const QString &name, const QString &affix, bool prepend);

// A file written on a worker goes under a name of its own beside its target and is put in place in
// its turn, so that a run that stops or fails leaves no file of a picture whose turn did not come.
QString StagingPath(const QString &target);
// Puts the staged file in place of the target (replacing it); false when that failed (the staged
// file is then removed).
bool CommitStaged(const QString &staged, const QString &target);

// Makes the missing folders of the files an export writes, asking the file system once per folder.
class FolderMaker {
 public:
  // False when the folder of the file cannot be made.
  bool MakeFor(const QString &filePath);

 private:
  QSet<QString> m_made;
  QString m_last;  // the folder of the last file
};
