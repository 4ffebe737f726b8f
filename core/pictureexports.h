// Functions the program exports to plug-ins for picture records: comment, URL, play command and
// custom-field values. C linkage; texts are UTF-16 (char16_t), NUL-terminated, owned by the caller.
#pragma once

#include <cstddef>

class MyPicture;

extern "C" {
void SetPictureComment(MyPicture *picture, const char16_t *text);
void SetPictureURL(MyPicture *picture, const char16_t *text);
void SetPicturePlayCmd(MyPicture *picture, const char16_t *text);
// Sets the value of the album's custom field of that name (exact, case-sensitive): the text when
// one is given, else the time value (a time of day when below 86400). 0 when the album has no
// such field.
int SetPictureCField(MyPicture *picture, const char16_t *fieldName, const char16_t *text, int timeValue);
// Copies the display text of the value into the buffer as wcsncpy does (no terminator when the
// text fills it); 0 when the album has no such field or the picture no value for it.
int GetPictureCField(MyPicture *picture, const char16_t *fieldName, char16_t *buffer, int bufferLength);
}
