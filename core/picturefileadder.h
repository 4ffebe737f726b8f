// Adding many files to an album as AddPictureFile adds them one by one, with the thumbnails built on
// worker threads: the files are taken in chunks; the entries of a chunk are made on the calling
// thread, their files read and scaled by the workers, and each entry then joins the album in the
// order of the files, handed to the plug-ins as it joins. Everything of the album and of the
// plug-ins is touched on the calling thread only.
//
// A step call comes before each file's turn, as a long loop steps before each item: false stops the
// add there. What joined before stays, each entry with its thumbnail; the files after it are not
// added, and the thumbnails the workers were making for them are dropped. The workers read a chunk
// of files ahead of the turns, and go on with the next chunk without waiting for this one's end.
//
//   PictureFileAdder adder(*album, {[&] { return loop.step(); }, [&](MyPicture *p, bool first) { ... }});
//   for (const QString &file : files)
//     if (!adder.add(file, true)) break;
//   adder.finish();
#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <deque>
#include <functional>
#include <memory>

class CQuirvelDoc;
class MyPicture;
class PictureChangeBatch;
class ThumbnailBatch;

struct PictureFileAddHooks {
  // Before each file's turn, one call per file queued, taken or not; false stops the add.
  std::function<bool()> step;
  // After a turn that gave an album entry: the new one (joined, with its thumbnail and the plug-ins
  // called) or the entry the album already had for the path, as AddPictureFile returns it; first:
  // the album had no entry before the turn.
  std::function<void(MyPicture *picture, bool first)> added;
};

class PictureFileAdder {
 public:
  using Hooks = PictureFileAddHooks;
  // threads 0: as many as the machine has cores.
  PictureFileAdder(CQuirvelDoc &album, Hooks hooks, int threads = 0);
  // Files whose turn did not come are not added.
  ~PictureFileAdder();
  PictureFileAdder(const PictureFileAdder &) = delete;
  PictureFileAdder &operator=(const PictureFileAdder &) = delete;

  // Queues a file with the arguments of AddPictureFile; with a chunk of files queued, their turns
  // are taken, all but the last few, which the workers go on reading meanwhile. False once the add
  // was stopped (the file is then not queued).
  bool add(const QString &path, bool force, int kind = 0, bool placeholder = false);
  // Queues a turn that adds nothing: an item of the caller's that is no file to add keeps its step
  // in the order of the files.
  bool skip();
  // Takes the turns of everything queued; false when the add was stopped.
  bool finish();
  bool stopped() const { return m_stopped; }

 private:
  struct Request {
    QString path;
    bool force = false;
    int kind = 0;
    bool placeholder = false;
    bool file = true;
  };
  struct Turn {
    Request request;
    MyPicture *entry = nullptr;  // made ahead of its turn, not joined yet
    QString key;                 // the path by which the album will find the entry
  };
  bool queue(Request request);
  // Takes the turns of the files queued until no more than `keep` wait for theirs.
  bool advance(qsizetype keep);
  // Makes the entries of the files queued and hands them to the workers, up to a file that names an
  // entry still waiting for its turn (a file given twice joins the album once): the count handed.
  qsizetype prepare();
  bool before(int index);
  bool after(int index);
  void stop();

  QPointer<CQuirvelDoc> m_album;
  Hooks m_hooks;
  int m_threads;
  int m_chunk;
  QList<Request> m_queue;      // files not yet handed to the batch
  std::deque<Turn> m_turns;    // turns handed to the batch, in order, not yet taken
  int m_firstTurn = 0;         // the batch's index of m_turns.front()
  QSet<QString> m_waiting;     // keys of the entries waiting for their turn
  std::unique_ptr<ThumbnailBatch> m_batch;
  bool m_stopped = false;
  // The album tells the whole add as one addition, when the adder goes.
  std::unique_ptr<PictureChangeBatch> m_notices;
};
