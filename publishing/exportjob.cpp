// The scope of an export and the base of its writers.
#include "publishing/exportjob.h"

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaystring.h"
#include "publishing/exportsettings.h"
#include "windows/commands/albumwalk.h"

QList<PictureId> PicturesInScope(CQuirvelDoc &album, CView *view, int scope) {
  QList<PictureId> ids;
  // The window's order counts only when its walk is over this very album; otherwise the album's
  // own list is used.
  if (const AlbumWalk *walk = view ? AlbumWalkOf(view) : nullptr; walk && walk->Album() == &album) {
    for (MyPicture *p = walk->GetFirstInScope(scope); p; p = walk->GetNextInScope(scope, p)) ids << p->Id();
    return ids;
  }
  const CQuirvelDoc::ListOrder &order = album.Order();
  for (std::size_t i = 0; i < order.pictures.size(); ++i) {
    const MyPicture *p = order.pictures[i];
    const bool visible = !(p->lStatus & PictureStatus::Hidden);
    // A selected picture that is hidden is left out, and a scope outside the three values gives an
    // empty list.
    if (scope == ExportScope::All || (scope == ExportScope::Visible && visible) ||
        (scope == ExportScope::Selected && visible && p->IsSelected()))
      ids << order.ids[i];
  }
  return ids;
}

// The scope is resolved once, here; later changes of selection or order do not alter the list.
AlbumPictureJob::AlbumPictureJob(CQuirvelDoc &album, CView *view, ExportReporter &reporter, int scope)
    : m_album(album), m_view(view), m_reporter(reporter), m_pictures(PicturesInScope(album, view, scope)) {}

// The settings are held by reference, so they must outlive the job.
ExportJob::ExportJob(const ExportSettings &settings, CQuirvelDoc &album, CView *view, ExportReporter &reporter)
    : AlbumPictureJob(album, view, reporter, settings.scope), m_settings(settings) {}

MyPicture *AlbumPictureJob::Picture(PictureId id) const { return m_album.PictureById(id); }

MyPicture *AlbumPictureJob::FirstPicture() const {
  for (PictureId id : m_pictures)
    if (MyPicture *p = Picture(id)) return p;
  return nullptr;
}

bool AlbumPictureJob::ForEachPicture(const std::function<bool(qsizetype, MyPicture &, int)> &visit) {
  int number = 0;
  for (qsizetype i = 0; i < m_pictures.size(); ++i) {
    // Steps are counted per id, including pictures that have gone, so they add up to the size of
    // the list. The picture is looked up only after the step, as it may leave the album during it.
    if (!m_reporter.Step()) return false;
    MyPicture *p = Picture(m_pictures[i]);
    // With the second of three pictures gone, the visits get index 0, number 1 and index 2, number
    // 2. A visit that ends the walk still leads to true.
    if (p && !visit(i, *p, ++number)) break;
  }
  return true;
}

// Takes the index a visit receives, not its number, since the two drift apart once a picture is
// gone.
bool AlbumPictureJob::MoreAfter(qsizetype index) const {
  for (qsizetype j = index + 1; j < m_pictures.size(); ++j)
    if (Picture(m_pictures[j])) return true;
  return false;
}

QString AlbumPictureJob::Expand(const QString &templ, MyPicture *picture) const {
  QString out;
  ExpandDisplayString(m_view, &m_album, picture, templ, out);
  return out;
}

QString ExportJob::ExpandText(int text, MyPicture *picture) const {
  return Expand(m_settings.texts[std::size_t(text)], picture);
}

QString AlbumPictureJob::Text(int id) const { return theApp.LoadString(id); }
