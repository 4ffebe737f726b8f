// What the parts of the display-string language share: the bounded output, the context of one
// expansion, the code values, the number reading of written-back values and the script call.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <cstdint>

#include "core/displaystring.h"

class FullScreenDisplayInfo;
class TransitionInfoSource;

namespace displaystring {

// A code's value: the low 8 bits of its two characters.
constexpr int Code(char16_t c1, char16_t c2) { return ((c1 & 0xFF) << 8) | (c2 & 0xFF); }

// The characters one expansion may produce.
constexpr qsizetype kMaxOutput = kDisplayStringLimit - 1;
// How deep the expanded arguments of %LE, %ML, ... may nest, and scripts called from templates
// that expand templates that call scripts: beyond, a code produces nothing.
constexpr int kMaxNesting = 8;
constexpr int kMaxScriptNesting = 4;

// The text produced so far, never longer than its capacity. Text that does not fit is dropped
// (never half a surrogate pair) and the output is full from then on: the expansion stops there.
class Output {
 public:
  explicit Output(qsizetype capacity = kMaxOutput) : m_capacity(capacity) {}
  bool full() const { return m_full; }
  void append(QStringView s);
  void append(QChar c);
  void appendNumber(long long value, int minDigits = 0);
  // What was produced so far; the trims of %TL, %TR and %Tr change it in place.
  QString &text() { return m_text; }
  QString take() { return std::move(m_text); }

 private:
  QString m_text;
  qsizetype m_capacity;
  bool m_full = false;
};

// The context of one expansion. A script run from a template may close the album or delete the
// picture or the view: after each run the context is checked again (RecheckAfterScript), and
// what is gone is no longer used.
struct Context {
  CView *view = nullptr;
  CQuirvelDoc *album = nullptr;
  MyPicture *picture = nullptr;
  QPointer<CQuirvelDoc> albumGuard;
  int depth = 0;         // nesting of expanded arguments
  bool stopped = false;  // the album went away during a script: the expansion ends

  Context(CView *v, CQuirvelDoc *a, MyPicture *p);
  void RecheckAfterScript(bool pictureWasInAlbum);
};

// Expands a template into the output (the loop of ExpandDisplayString, also used for arguments).
void ExpandInto(Context &ctx, QStringView templ, Output &out);
// An argument of %LE, %RI, %LN, %ML or %MU expanded as a template of its own (bounded nesting).
QString ExpandArgument(Context &ctx, const QString &templ);
// "%C" and an id character (value true: the picture's value) or "%c" and one (the field's name).
void ExpandCustomField(Context &ctx, bool value, QChar idChar, Output &out);
// Produces one code; false when the code is not one of the language's (the caller copies it).
// `first` and `second` are the bracketed arguments of the codes that take them, already expanded
// for those whose arguments are templates.
bool ExpandCode(Context &ctx, int code, const QString &first, const QString &second, Output &out);
// Whether a code reads bracketed arguments.
bool CodeTakesArguments(int code);
// Whether the arguments of a code are templates to expand first.
bool CodeExpandsArguments(int code);

// The open full-screen window and the transition engine, when they tell what the codes read.
FullScreenDisplayInfo *OpenFullScreen();
TransitionInfoSource *Transitions();

// A decimal number as written-back values and template counts are read: leading blanks, a sign,
// then digits up to the first other character; 0 when there are none. Saturates at the limits of
// 32 bits instead of overflowing.
std::int32_t ReadDecimal(QStringView text);

// Calls a script file's function for the album and picture with the number, when the user allows
// the album's scripts and a script host is installed. True with the function's result text when
// the run succeeded; false (and nothing run) otherwise. The context is checked again afterwards.
bool CallTemplateScript(Context &ctx, const QString &file, const QString &function, long number, QString *result);

}  // namespace displaystring
