// The text form of play commands: lines of "type|file|label|options" items and a "*" line of
// option letters, as the album and each picture carry them. This is the text alone (the player
// that runs the items is the slideshow's); the picture XML form writes and reads items with it.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <cstdint>

class CQuirvelDoc;

// One item line.
struct PlayCommandLine {
  enum Kind { Unknown = 0, Wav = 1, Midi = 2, CdAudio = 3, Script = 4, Media = 5, Embedded = 6, Sync = 7, Nop = 8 };
  QString type, file, label, options;
  int kind = Unknown;
  int lineNumber = 0;  // from 1; every line counts

  // Whether the item names a file of its own (wave, MIDI and media items, and script items whose
  // options begin with "1": a script file).
  bool IsFileItem() const;
  // Whether the file field is a path to open (what the album resolves): the file items, and script
  // items without a language (their file's extension gives it). Other fields are text: a script's
  // code, a control step's letter, nothing at all.
  bool NamesFile() const;
  // The line: type, "|" and file, then "|" and the label ("-" when empty) when the label or the
  // options are not empty, then "|" and the options when they are not empty.
  QString Format() const;
};

// Splits one line at "|" as the C library's token splitter does (empty fields vanish).
PlayCommandLine ParsePlayCommandLine(const QString &line, int lineNumber = 0);

struct PlayCommandText {
  QString options;  // the option letters
  QList<PlayCommandLine> items;
};

// Parses a play command. With an album, the file of each item that names a file is replaced by the
// path the album resolves for it, as for a picture.
PlayCommandText ParsePlayCommandText(const QString &text, const CQuirvelDoc *album);

// The number at the start of an option text, read as the C library reads one (blanks, a sign,
// digits; "12,5" gives 12, "x" gives 0), saturated far beyond any value an option takes.
std::int64_t PlayCommandNumber(QStringView text);

// The play-command line for a dropped file: "script|", "wav|", "mid|" or "media|" and the path,
// by the file's kind; false (and an empty line) for a folder, a missing file or another kind.
bool BuildPlayCommandForFile(const QString &path, QString &line);
