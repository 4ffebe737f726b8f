// The album functions exported to plug-ins.
#include "automation/pluginhost/albumexports.h"

#include "automation/objects/autoobjects.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/exports.h"

namespace {

// The album the token names while it is open, else null; the token is compared, never followed.
CQuirvelDoc *openAlbum(CQuirvelDoc *album) {
  if (!album) return nullptr;
  for (CDocument *doc : TheDocManager().GetAllDocuments())
    if (doc->AsAlbum() == album) return album;
  return nullptr;
}

}  // namespace

extern "C" {

MyPicture *qpxAddPicture(CQuirvelDoc *album, const char16_t *path) {
  // The album viewer changes no album.
  if (theApp.IsViewer()) return nullptr;
  CQuirvelDoc *doc = openAlbum(album);
  return doc ? AddPictureToAlbum(*doc, FromCallerText(path)) : nullptr;
}

void ReDrawDoc(CQuirvelDoc *album) {
  if (CQuirvelDoc *doc = openAlbum(album)) RedrawAlbum(*doc);
}

}  // extern "C"
