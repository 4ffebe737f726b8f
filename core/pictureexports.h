// Functions the program exports to plug-ins for picture records: comment, URL, play command and
// custom-field values. C linkage; texts are UTF-16 (char16_t), NUL-terminated, owned by the caller.
//
// To a plug-in a picture is an opaque token: it never reads the record, it hands the token back to
// these functions, which look it up first. A token whose picture was freed meanwhile reads as none
// (the function does nothing and returns 0), so a plug-in that kept one cannot reach freed memory.
#pragma once

#include <cstddef>

class MyPicture;

// The record the token names, or null when it is null or no record lives there any more.
MyPicture *LivePicture(MyPicture *picture);
// Makes room for count more records before many are made at once (an album read), so that the
// check's index is not built again and again as they come.
void ExpectPictureRecords(std::size_t count);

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
