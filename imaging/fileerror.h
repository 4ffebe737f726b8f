// The one error value of the project: what went wrong reading or writing a file, as a kind that
// callers and tests test, and a sentence that the user reads. Picture readers return it with
// their result; the album file's reader and writer keep it as their first failure.
#pragma once

#include <QtCore/QString>

struct FileError {
  enum Kind { None, NotFound, Corrupt, Unsupported, IO, TooLarge, Cancelled };
  Kind kind = None;
  QString text;

  bool isError() const { return kind != None; }
  static FileError make(Kind kind, const QString &text) { return FileError{kind, text}; }
};
