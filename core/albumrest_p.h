// The state of an album whose first pictures were read at once and whose others are read on a
// worker thread (CQuirvelDoc::ReadingRest): the file and its reader, where the read stopped, and
// what the worker has read so far. Private to the album's files.
#pragma once

#include <QtCore/QFile>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/albumdoc.h"
#include "core/archive.h"

struct CQuirvelDoc::RestStart {
  std::uint32_t version = 0;
  std::uint32_t next = 0;  // the first entry not read yet
  std::uint32_t count = 0;
  bool compressed = false;
  bool skipThumbnails = false;
  std::uint64_t budget = 0;
  std::uint64_t spent = 0;
};

struct CQuirvelDoc::RestRead {
  std::unique_ptr<QFile> file;
  std::unique_ptr<ArchiveReader> reader;
  QString path;
  RestStart start;
  // Read by the worker, not yet in the list; the window thread takes them once it has ended.
  std::vector<MyPicture *> entries;
  ArchiveError error;
  std::atomic_bool cancel{false};
  std::thread worker;

  ~RestRead() {
    cancel = true;
    if (worker.joinable()) worker.join();
    for (MyPicture *p : entries) delete p;
  }
};
