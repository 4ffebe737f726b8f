// The viewer's open package and the resolution of an album's files into it.
#include "viewer/viewerpackage.h"

#include <memory>

#include "core/albumdoc.h"
#include "core/picture.h"
#include "publishing/package.h"

namespace viewer {

namespace {

std::unique_ptr<CAlbumPackage> &Package() {
  static std::unique_ptr<CAlbumPackage> package;
  return package;
}

// The kinds whose readers read a picture in place at an offset of another file.
bool ReadInPlace(int kind) {
  switch (kind) {
    case PictureKind::Bmp:
    case PictureKind::Jpeg:
    case PictureKind::Gif:
    case PictureKind::Png:
    case PictureKind::Pcx:
    case PictureKind::Targa: return true;
    default: return false;
  }
}

}  // namespace

CAlbumPackage &OpenPackageReader() {
  if (!Package()) Package() = std::make_unique<CAlbumPackage>();
  return *Package();
}

void ReleasePackage() { Package().reset(); }

std::int64_t ResolvePackageEntryPath(CQuirvelDoc *album, MyPicture *picture, QString &out, const QString &storedPath,
                                     bool resolve) {
  const QString plain = PlainPictureOpenPath(album, picture, storedPath, resolve);
  CAlbumPackage *package = Package().get();
  // Only the album read from the open package finds its files there.
  if (!album || !package || package->Count() == 0 || album->sNoRecentTag.isEmpty() ||
      album->sNoRecentTag != package->PackagePath()) {
    out = plain;
    return 0;
  }
  int index = picture ? picture->nPackageEntry : -1;
  if (index < 0 || index >= package->Count()) {
    index = package->FindEntry(storedPath);
    // A picture that is not in the package is looked up again next time.
    if (picture) picture->nPackageEntry = index;
  }
  if (index < 0) {
    out = plain;
    return 0;
  }
  const PackageEntry &entry = package->Entry(index);
  if (ReadInPlace(GetPictureTypeFromExtension(entry.name, true))) {
    out = package->PackagePath();
    return std::int64_t(entry.dataOffset);
  }
  // Everything else is read from a copy, made once.
  if (entry.extractedPath.isEmpty()) package->ExtractToTemp(index);
  out = entry.extractedPath.isEmpty() ? plain : entry.extractedPath;
  return 0;
}

void InstallPackageResolver() { SetPictureOpenResolver(ResolvePackageEntryPath); }

}  // namespace viewer
