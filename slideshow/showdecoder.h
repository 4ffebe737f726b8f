// Reading the full-screen window's pictures on worker threads: the picture shown next, the one
// read ahead, and a sharper copy when the user zooms past what was read. The window thread stays
// free to answer keys, paint and serve other programs while a large picture is read; a read that
// is no longer wanted (the user stepped on, or ended the show) is stopped between rows. Each read
// takes a copy of what it needs (path, kind, turn, the size wanted, the colour settings) and
// hands back the bits with what the display draws from them, by the picture's handle; only the
// window thread touches the picture records.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <functional>
#include <memory>
#include <vector>

#include "core/picturehandle.h"
#include "core/pictureload.h"
#include "imaging/pictureread.h"

class MyICMInfo;

class ShowPictureDecoder : public QObject {
  Q_OBJECT
 public:
  struct Job {
    PictureHandle picture;
    PictureLoadJob load;
    std::shared_ptr<const MyICMInfo> icm;  // kept alive for load.icm
    // The display image (the bits as 32-bit pixels) made beside the bits, and a copy of it scaled
    // to drawnSize when that is not empty.
    bool displayImage = false;
    QSize drawnSize;
    // Read first: the picture the user waits for; a read ahead waits behind it.
    bool urgent = false;
    // A sharper copy of a picture whose reduced bits are shown: it replaces them.
    bool sharper = false;
  };
  struct Result {
    PictureHandle picture;
    bool ok = false;
    bool sharper = false;
    bool profileApplied = false;
    PictureReadResult read;
    QImage image, scaled;
    QSize box;  // the box the bits were read for (empty: whole)
  };
  using Delivery = std::function<void(Result &result)>;

  explicit ShowPictureDecoder(Delivery deliver, QObject *parent = nullptr);
  ~ShowPictureDecoder() override;

  // Starts a read unless one of the same picture, at least as sharp, is under way.
  void Request(Job job);
  // Stops the reads of every picture but these (null handles ignored).
  void KeepOnly(const std::vector<PictureId> &wanted);
  void CancelAll();
  // Whether a read of the picture is under way (not yet delivered).
  bool Reading(PictureId id) const;
  bool Idle() const { return m_jobs.empty(); }
  // Processes events until every read has been delivered or stopped; false when the time ran out.
  // For tests and benchmarks, which look at the window between steps.
  bool WaitIdle(int timeoutMs);
  // Hands freed memory back to the system, off the window thread.
  static void GiveBackMemory();

  // Tests: a gate every read waits at before it starts, until the gate returns; and the reads of
  // every decoder that have not ended on their worker, stopped ones included.
  static void SetGateForTests(std::function<void()> gate);
  static int ReadsOnWorkers();

 private:
  struct Shared;
  struct Running;
  void Deliver(const std::shared_ptr<Running> &running);

  Delivery m_deliver;
  std::shared_ptr<Shared> m_shared;
  std::vector<std::shared_ptr<Running>> m_jobs;
};
