// The picture functions exported to plug-ins.
#include "core/pictureexports.h"

#include "core/albumdoc.h"
#include "core/exports.h"

namespace {

// The album's field of that name, or null (also for the id that stands for "none").
FieldDef *fieldByName(MyPicture *picture, const char16_t *name) {
  if (!LivePicture(picture) || !picture->pAlbum || !name) return nullptr;
  FieldDef *field = picture->pAlbum->FindCustomFieldByName(FromCallerText(name));
  if (!field || field->nKeyID == 0xFFFF) return nullptr;
  return field;
}

}  // namespace

extern "C" {

void SetPictureComment(MyPicture *picture, const char16_t *text) {
  if (LivePicture(picture)) picture->sComment = FromCallerText(text);
}

void SetPictureURL(MyPicture *picture, const char16_t *text) {
  if (LivePicture(picture)) picture->sURL = FromCallerText(text);
}

void SetPicturePlayCmd(MyPicture *picture, const char16_t *text) {
  if (LivePicture(picture)) picture->sPlayCmd = FromCallerText(text);
}

int SetPictureCField(MyPicture *picture, const char16_t *fieldName, const char16_t *text, int timeValue) {
  FieldDef *field = fieldByName(picture, fieldName);
  if (!field) return 0;
  if (text)
    picture->setCustomFieldText(field->nKeyID, FromCallerText(text));
  else
    picture->setCustomFieldTime(field->nKeyID, timeValue, timeValue < 86400);
  return 1;
}

int GetPictureCField(MyPicture *picture, const char16_t *fieldName, char16_t *buffer, int bufferLength) {
  FieldDef *field = fieldByName(picture, fieldName);
  if (!field) return 0;
  CustomFieldValue *value = picture->findCustomField(field->nKeyID);
  if (!value) return 0;
  if (!buffer || bufferLength <= 0) return 1;
  const QString text = value->GetText();
  // As wcsncpy: at most bufferLength characters, the rest of the buffer filled with NULs.
  const int n = int(std::min<qsizetype>(text.size(), bufferLength));
  for (int i = 0; i < n; ++i) buffer[i] = char16_t(text[i].unicode());
  for (int i = n; i < bufferLength; ++i) buffer[i] = 0;
  return 1;
}

}  // extern "C"
