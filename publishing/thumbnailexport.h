// "Save thumbnails": every picture's thumbnail of the scope as a file of its own below a folder,
// named as the HTML pages link to them (exportpaths.h). The files are encoded and written on
// worker threads, many ahead of the album's order, which the counts, the status and a stop by the
// user follow: a stop leaves the thumbnails it counted, the new files written ahead of it are
// removed again. Two pictures that name one file write it in the album's order.
#pragma once

#include "publishing/exportjob.h"

class ThumbnailExporter : public ExportJob {
 public:
  using ExportJob::ExportJob;

  // Writes the thumbnails below the folder (the output folder when none is given). Nothing is done
  // for an empty folder. False when a folder could not be made (the run stops there) or the user
  // stopped; thumbnails that could not be written count as errors and the run goes on.
  bool Run(const QString &folder = QString());

  int Written() const { return m_written; }
  int Errors() const { return m_errors; }

 private:
  int m_written = 0;
  int m_errors = 0;
};
