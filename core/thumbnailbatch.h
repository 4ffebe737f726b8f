// Thumbnails of many pictures at once (the views' "update thumbnails" and add-folder loops): files
// are read and scaled on worker threads, and each result is stored into its record on the calling
// (user-interface) thread in the order of the list, as MyPicture::makeThumbnail would have made it
// (bits freed after). Pictures that need the user-interface thread (metafiles, album links,
// videos, stock pictures, pictures whose bits are loaded) are made there, in their turn.
#pragma once

#include <QtCore/QList>
#include <functional>
#include <memory>

class CQuirvelDoc;
class MyPicture;

struct ThumbnailBatchOptions {
  int threads = 0;  // 0: as many as the machine has cores
  bool useResolvedPath = true;
  // Called on the calling thread when a picture's turn comes, before anything is stored into it
  // (its file was read by then, when a worker read it), with its index in the list; false stops the
  // batch there, the picture left as it was and what was read for it dropped. A long loop steps here.
  std::function<bool(int index, MyPicture *picture)> before;
  // Called on the calling thread after each picture with the number done so far and whether the
  // picture got its thumbnail; false stops the batch (what was stored stays). The batch stops too
  // when the application's cancel flag is set. A null entry of the list gets both calls and nothing
  // else: a caller's item that needs no thumbnail keeps its place in the order.
  std::function<bool(int done, MyPicture *picture, bool built)> progress;
  // The `before` call lets go of each picture's bits and thumbnail (thumbnails of changed files made
  // again): what a picture holds until then does not keep a worker from reading its file.
  bool replacing = false;
  // The pictures' file size and time are read too (entries made without them): by the worker that
  // reads the file, or in the picture's turn.
  bool fileInfo = false;
};

// Returns the number of pictures that got a thumbnail.
int BuildThumbnails(CQuirvelDoc *album, const QList<MyPicture *> &pictures, const ThumbnailBatchOptions &options = {});

// The same batch for a caller that takes a long list in parts (adding the files of a folder):
// the pictures of the next part are queued while the workers still read the last ones of this
// part, so that no worker waits between two parts. The indexes the calls get count from the first
// picture ever queued.
class ThumbnailBatch {
 public:
  ThumbnailBatch(CQuirvelDoc *album, ThumbnailBatchOptions options);
  // Stops the workers; what they read for turns that did not come is dropped.
  ~ThumbnailBatch();
  ThumbnailBatch(const ThumbnailBatch &) = delete;
  ThumbnailBatch &operator=(const ThumbnailBatch &) = delete;

  // Queues pictures after those queued before (null: a turn without a picture); the workers start
  // on them at once, a few ahead of the turns.
  void append(const QList<MyPicture *> &pictures);
  // Takes the turns in order until no more than `keep` queued pictures wait for theirs; false once
  // the batch stopped (a call answered false, the cancel flag, the album gone).
  bool run(qsizetype keep = 0);
  int built() const;

 private:
  struct State;
  std::unique_ptr<State> d;
};

// How many pictures a caller hands to one batch when it takes a long list in parts (the entries of
// a part made or checked first): several for each worker, so that none waits for the next part
// long, and few enough that a part is prepared in a moment.
int ThumbnailBatchChunkSize(int threads = 0);
