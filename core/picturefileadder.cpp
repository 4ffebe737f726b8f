// Adding files in chunks, the thumbnails built on worker threads ahead of the turns and the entries
// joining the album one by one in the order of the files, as AddPictureFile would have added them.
#include "core/picturefileadder.h"

#include <utility>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/thumbnailbatch.h"
#include "platform/progress.h"
#include "resources/ids/album_ids.h"

PictureFileAdder::PictureFileAdder(CQuirvelDoc &album, Hooks hooks, int threads)
    : m_album(&album),
      m_hooks(std::move(hooks)),
      m_threads(threads),
      m_chunk(ThumbnailBatchChunkSize(threads)),
      m_notices(std::make_unique<PictureChangeBatch>(album)) {}

PictureFileAdder::~PictureFileAdder() { stop(); }

bool PictureFileAdder::add(const QString &path, bool force, int kind, bool placeholder) {
  return queue(Request{path, force, kind, placeholder, true});
}

bool PictureFileAdder::skip() { return queue(Request{QString(), false, 0, false, false}); }

bool PictureFileAdder::queue(Request request) {
  if (m_stopped) return false;
  m_queue.append(std::move(request));
  // The last files of the chunk stay with the workers while the caller queues the next chunk.
  return m_queue.size() < m_chunk || advance(m_chunk / 2);
}

bool PictureFileAdder::finish() { return advance(0); }

bool PictureFileAdder::advance(qsizetype keep) {
  if (m_stopped) return false;
  if (!m_album) {
    stop();
    return false;
  }
  if (!m_batch) {
    ThumbnailBatchOptions options;
    options.threads = m_threads;
    // The path as given, as an entry made for a file reads it.
    options.useResolvedPath = false;
    // The entries are made without the file's size and time: the workers read them with the file.
    options.fileInfo = true;
    options.before = [this](int index, MyPicture *) { return before(index); };
    options.progress = [this](int done, MyPicture *, bool) { return after(done - 1); };
    m_batch = std::make_unique<ThumbnailBatch>(m_album.data(), std::move(options));
  }
  while (!m_queue.isEmpty()) {
    m_queue.remove(0, prepare());
    // A file given again waits until the entry made for it before has joined.
    if (!m_queue.isEmpty() && !m_batch->run(0)) break;
  }
  if (m_queue.isEmpty() && m_batch->run(keep)) return true;
  stop();
  return false;
}

qsizetype PictureFileAdder::prepare() {
  CQuirvelDoc *album = m_album;
  QList<MyPicture *> build;
  qsizetype used = 0;
  for (; used < m_queue.size(); ++used) {
    const Request &request = m_queue[used];
    Turn turn;
    turn.request = request;
    if (request.file) {
      if (m_waiting.contains(request.path)) break;
      // A file the album has, or one it does not take, gets no entry here: its turn goes through
      // AddPictureFile, which finds the entry or refuses the file as one by one.
      if (!album->FindPictureByPath(request.path))
        turn.entry = album->NewPictureFile(request.path, request.force, request.kind, false);
      if (turn.entry) {
        turn.key = turn.entry->getResolvedPath();
        m_waiting.insert(turn.key);
      }
    }
    build << (turn.entry && !request.placeholder ? turn.entry : nullptr);
    m_turns.push_back(std::move(turn));
  }
  m_batch->append(build);
  return used;
}

bool PictureFileAdder::before(int index) {
  if ((m_hooks.step && !m_hooks.step()) || !m_album) return false;
  const Turn &turn = m_turns[std::size_t(index - m_firstTurn)];
  if (turn.entry) SetStatusMessageText(theApp.LoadString(ids::IDS_ALBUM_LOADING_FILE) + turn.request.path);
  return true;
}

bool PictureFileAdder::after(int index) {
  Turn turn = std::move(m_turns[std::size_t(index - m_firstTurn)]);
  m_turns.pop_front();
  ++m_firstTurn;
  m_waiting.remove(turn.key);
  CQuirvelDoc *album = m_album;
  const Request &request = turn.request;
  if (!request.file || !album) {
    delete turn.entry;
    return album != nullptr;
  }
  const bool first = album->pFirstPicture == nullptr;
  MyPicture *picture = nullptr;
  if (turn.entry && !album->FindPictureByPath(request.path)) {
    picture = std::exchange(turn.entry, nullptr);
    if (request.placeholder) {
      // A placeholder is no worker's: its file is looked at here.
      picture->readFileInfo();
      picture->makeThumbnail(album, true, false, true);
    }
    SetStatusMessageText(theApp.LoadString(ids::IDS_ALBUM_PRESS_ESC));
    album->AppendPicture(picture);
  } else {
    // The album has the file by now (a plug-in added it), or does not take it: as one by one.
    delete turn.entry;
    picture = album->AddPictureFile(request.path, request.force, request.kind, request.placeholder);
  }
  if (picture && m_hooks.added) m_hooks.added(picture, first);
  return !m_album.isNull();
}

void PictureFileAdder::stop() {
  m_stopped = true;
  // The workers stop first: they may still be reading for the entries that go.
  m_batch.reset();
  for (Turn &turn : m_turns) delete turn.entry;
  m_turns.clear();
  m_waiting.clear();
  m_queue.clear();
}
