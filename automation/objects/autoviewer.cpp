// What the automation members that would change albums or files answer in the album viewer: the
// viewer serves the same object model under the same names and numbers, so that a client cannot
// tell the two servers apart by their interface, but these members do nothing there.
#include <QtCore/QStringList>
#include <optional>

#include "automation/objects/autoobjects_p.h"
#include "core/app.h"

namespace autoobj {

std::optional<AutoVariant> ViewerMemberAnswer(const AutoMemberTable &table, int id, unsigned kind) {
  if (!theApp.IsViewer() || id < 1 || id > table.count()) return std::nullopt;
  static const QStringList kApplication{QStringLiteral("NewAlbum"), QStringLiteral("DecodeBase64ToFile"),
                                        QStringLiteral("HTTPGet")};
  static const QStringList kAlbum{QStringLiteral("DeletePicture"), QStringLiteral("PrintOut"),
                                  QStringLiteral("PrintPreview"), QStringLiteral("Paste"),
                                  QStringLiteral("xmlDecodePicture"), QStringLiteral("Activate")};
  static const QStringList kPicture{QStringLiteral("ConvertAndResize"), QStringLiteral("ConvertAndResize2"),
                                    QStringLiteral("SaveThumbnail"),    QStringLiteral("PasteToThumbnail"),
                                    QStringLiteral("MakeAnaglyph"),     QStringLiteral("Save"),
                                    QStringLiteral("SetAsWallpaper"),   QStringLiteral("Mirror"),
                                    QStringLiteral("Flip"),             QStringLiteral("Resize"),
                                    QStringLiteral("BrightnessContrast")};
  const AutoMember &member = table.member(id);
  const QString &name = member.name;
  if (&table == &AlbumMemberTable()) {
    // Saving "succeeds" and writes nothing; a save under another name is refused, so that no file
    // is replaced by an album the viewer never wrote; the saved state cannot be set.
    if (name.compare(QLatin1String("Save"), Qt::CaseInsensitive) == 0) return boolResult(true);
    if (name.compare(QLatin1String("SaveAs"), Qt::CaseInsensitive) == 0) return boolResult(false);
    if (name.compare(QLatin1String("Saved"), Qt::CaseInsensitive) == 0 && isPut(kind)) return AutoVariant();
  }
  const QStringList *inert = &table == &ApplicationMemberTable() ? &kApplication
                             : &table == &AlbumMemberTable()     ? &kAlbum
                             : &table == &PictureMemberTable()   ? &kPicture
                                                                 : nullptr;
  if (inert && inert->contains(name, Qt::CaseInsensitive)) return emptyResult(member, kind);
  return std::nullopt;
}

}  // namespace autoobj
