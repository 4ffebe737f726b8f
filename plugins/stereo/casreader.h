// The Cut-and-Send protocol as it arrives: UTF-16LE text without a byte-order mark, in lines ended
// by CR LF ("VER", "PIC name|transition|number", "IMG name", "+OK"), a picture message being its
// "IMG" line, the packed bitmap in Base64 and the end "\r\n.\r\n". The reader takes the bytes of
// one connection as they come, in reads of any size (a character or a message may be split
// anywhere), and hands out whole messages. Pictures are decoded as they arrive, so that a picture
// is never held twice and its size is known before it is whole.
//
// Whatever is not the protocol makes the reader fail, and the connection is then dropped: a line
// longer than kMaxLine, a character that is no text (a control character, half a surrogate pair),
// a hostile picture name, a picture body with a character that is no Base64, a picture larger than
// its header says or than kMaxPicture, or a header that is no picture this program can hold.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <vector>

#include "core/base64.h"

namespace duospec {

struct CasMessage {
  enum Kind { kGreeting, kSelection, kPicture, kAcknowledgement, kOther };
  Kind kind = kOther;
  QString line;       // the line without its CR LF (for a picture, its "IMG" line)
  QString name;       // a picture's or a selection's bare name
  QByteArray bytes;   // a picture's bytes
  bool complete = false;  // a picture's Base64 ended with "=" (it decoded with success)
};

class CasReader {
 public:
  // The display reads every message; the source only the display's answers (lines, of which
  // "+OK" is the acknowledgement).
  enum class Role { kDisplay, kSource };
  explicit CasReader(Role role = Role::kDisplay) : m_role(role) {}
  // Starts again for a new connection.
  void Reset(Role role);

  static constexpr qsizetype kMaxLine = 65536;                   // characters
  static constexpr qsizetype kMaxPicture = qsizetype(256) << 20;  // bytes of a picture
  // A packed bitmap may lie in a block somewhat larger than its header and rows need.
  static constexpr qsizetype kPictureSlack = 4096;

  // Takes the next bytes; complete messages are appended to `out`. False once the peer sent what
  // is not the protocol (error() says what); the reader then takes nothing more.
  bool feed(const char *bytes, qsizetype count, std::vector<CasMessage> &out);
  bool failed() const { return !m_error.isEmpty(); }
  const QString &error() const { return m_error; }
  // Bytes of a picture received so far (0 between messages).
  qsizetype pictureBytes() const { return m_inPicture ? m_picture.bytes.size() : 0; }

  // The bare name a received name stands for (its text after the last "/" or "\"), or an empty
  // text when the name is hostile: empty, "." or "..", a path that climbs ("..") or starts at a
  // root, control characters, or longer than 255 bytes.
  static QString BareName(const QString &name);

 private:
  bool fail(const QString &why);
  bool takeLines(std::vector<CasMessage> &out);
  // Takes picture text; the characters taken, -1 when the reader failed.
  qsizetype takeBody(const char16_t *text, qsizetype length, std::vector<CasMessage> &out);
  // The last two characters of the picture's text, for its end "\r\n.\r\n".
  void remember(const char16_t *text, qsizetype length);
  bool checkPictureSize();

  // Checks the characters before `limit` that are not checked yet.
  bool checkText(qsizetype limit);

  Role m_role;
  QString m_error;
  QString m_text;            // received text not yet part of a message
  QByteArray m_oddByte;      // the first byte of a character split between reads
  bool m_inPicture = false;
  CasMessage m_picture;
  CBase64Codec m_codec;
  Base64DecodeState m_decode;
  qsizetype m_expected = -1; // the picture's size by its header, once known
  qsizetype m_checked = 0;   // characters of m_text already checked for what is no text
  qsizetype m_searched = 0;  // characters of m_text already searched for a line's end
  qsizetype m_afterText = 0; // characters after the picture's "=" (before its end)
  char16_t m_last[2] = {};   // the last two characters taken into the picture's text
};

}  // namespace duospec
