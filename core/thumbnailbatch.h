// Thumbnails of many pictures at once (the views' "update thumbnails" and add-folder loops): files
// are read and scaled on worker threads, and each result is stored into its record on the calling
// (user-interface) thread in the order of the list, as MyPicture::makeThumbnail would have made it
// (bits freed after). Pictures that need the user-interface thread (metafiles, album links,
// videos, stock pictures, pictures whose bits are loaded) are made there, in their turn.
#pragma once

#include <QtCore/QList>
#include <functional>

class CQuirvelDoc;
class MyPicture;

struct ThumbnailBatchOptions {
  int threads = 0;  // 0: as many as the machine has cores
  bool useResolvedPath = true;
  // Called on the calling thread after each picture with the number done so far and whether the
  // picture got its thumbnail; false stops the batch (what was stored stays). The batch stops too
  // when the application's cancel flag is set.
  std::function<bool(int done, MyPicture *picture, bool built)> progress;
};

// Returns the number of pictures that got a thumbnail.
int BuildThumbnails(CQuirvelDoc *album, const QList<MyPicture *> &pictures, const ThumbnailBatchOptions &options = {});
