// The summary of another album that an album-link entry shows: read through the album reader with
// the thumbnails skipped, copied into the entry when loading its picture.
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/pictureload.h"
#include "core/stockbitmaps.h"
#include "core/waitcursor.h"

HGLOBAL AlbumLinkSummary(AlbumLinkPicture &entry, const QString &path) {
  // An empty file leaves the new album's version and empty contents: a link to it shows as an album.
  CQuirvelDoc album;
  ArchiveError error;
  {
    // A refused file posts no close command and picture entries skip their thumbnail bytes.
    WaitCursor wait;
    theApp.busy().bReadingSummary = true;
    theApp.busy().bSkipThumbnails = true;
    error = album.ReadAlbumFile(path);
    theApp.busy().bReadingSummary = false;
    theApp.busy().bSkipThumbnails = false;
  }
  // A damaged or unreadable file gives nothing; a refused one (too new) still tells its version.
  if (error.isError() && error.kind != ArchiveError::Unsupported) return nullptr;
  if (album.nVersion == 0) return nullptr;
  entry.nLinkVersion = album.nVersion;
  entry.sLinkTitle = album.sAlbumTitle;
  entry.sLinkComment = album.sAlbumComment;
  entry.dateLinkCreated = album.dateCreated;
  entry.dateLinkLastSaved = album.dateLastSaved;
  entry.llLinkFlags = album.llAlbumFlags;
  entry.listLinkKeywords = album.listKeywords;
  entry.listLinkCustomFields = album.listCustomFields;
  entry.nLinkPictures = album.RecountPictures();
  const bool both = !album.sAlbumTitle.isEmpty() && !album.sAlbumComment.isEmpty();
  entry.sComment = album.sAlbumTitle + (both ? QStringLiteral("\r\n") : QString()) + album.sAlbumComment;
  return StockBitmap(StockBitmapId::NoPicture);
}
