// The display-string language: templates of plain text and two-letter "%" codes ("%AN - %AC",
// "%FN") from which every text built from an album's data is made (captions, tool tips, list
// columns, printed headers and footers, exports, new names of the batch rename).
// ExpandDisplayString turns a template into text for a view, an album and a picture;
// Apply2DisplayString writes an edited value back through one code. Both are also exported to
// plug-ins with C linkage and UTF-16 strings (the forms taking char16_t pointers below).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

class CQuirvelDoc;
class CView;
class FieldDef;
class MyPicture;

// The largest expansion of one template, the terminating zero of the exported form included: a
// result holds at most kDisplayStringLimit - 1 characters. Counts and widths that a template
// asks for (lengths, counter digits) are clamped to it.
constexpr int kDisplayStringLimit = 10240;

// Expands the template for the view, album and picture (each may be null: a code whose context
// is missing produces nothing); the result replaces `result`. Each "%KP" advances the batch-rename
// counter; a script code runs its script only when the user allows the album's scripts.
void ExpandDisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const QString &templ, QString &result);

// Writes `value` back through one code: "%" and a code ("%FC", "%PW"), "%C" and a custom-field id
// character, or "%SF[file,function]". Returns 1 when the code is one that can be written (whether
// or not anything was written for want of an album, a picture or a window), 0 when the code text
// is malformed or the code cannot be written. `field`, when given, is set to null first and, for
// "%C" codes, to the album's definition of that field when it has one, also in test-only mode.
// With testOnly nothing changes. The view is not used. The caller marks the album modified and
// redraws.
int Apply2DisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const QString &code, const QString &value,
                        bool testOnly, FieldDef **field);

// Reads the bracketed arguments at `pos` ("[a]", "[a, b]", "[\"a, b\", c]"): true with both
// arguments empty and `pos` unchanged when the character there is not "["; true with `pos` past
// the "]" when the list is well formed; false when it is not (see displaystring.cpp).
bool ParseDisplayStringArgs(QStringView text, qsizetype &pos, QString &first, QString &second);

// The custom-field id that the character after "%C" or "%c" names: "0"-"9" 0-9, "A"-"Z" 10-35,
// "a"-"z" 36-61; other characters by the same arithmetic (below "0" negative, matching nothing).
int CustomFieldIdFromChar(QChar c);

extern "C" {

// The exported forms. Strings are UTF-16 and zero-terminated and stay the caller's. The result is
// copied into the caller's buffer under the buffer rule of core/exports.h (always terminated when
// the size is at least 1; the return value is the result's full length, so a value of bufferSize
// or more means it was cut).
int ExpandDisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const char16_t *templ, char16_t *buffer,
                        int bufferSize);
// As the C++ form; null texts count as empty. The album viewer's form changes nothing and returns 0.
int Apply2DisplayString(CView *view, CQuirvelDoc *album, MyPicture *picture, const char16_t *code,
                        const char16_t *value, int testOnly, FieldDef **field);

}  // extern "C"

// The exported forms' types, for tables that take their addresses.
using ExpandDisplayStringExport = int (*)(CView *, CQuirvelDoc *, MyPicture *, const char16_t *, char16_t *, int);
using Apply2DisplayStringExport = int (*)(CView *, CQuirvelDoc *, MyPicture *, const char16_t *, const char16_t *, int,
                                          FieldDef **);
