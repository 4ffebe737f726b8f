// Base64 text for the binary parts of the picture XML form (thumbnails, picture and sound files)
// and for the pictures the stereo plug-in sends to its peer, with the standard alphabet. The encoder always ends its text with "=", also when no padding is
// due, and the decoder reports success only when it meets "=": a text this codec wrote decodes
// with success, a text cut short (or another writer's unpadded text) decodes into the right bytes
// but is reported as a failure, so callers never take a truncated part for a whole one.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>

// Where the decoding of a text that arrives in parts stands (CBase64Codec::DecodePart): the
// symbols of a group begun in an earlier part, and whether the text ended or failed.
struct Base64DecodeState {
  enum Status { kMore, kEnded, kFailed };
  Status status = kMore;
  unsigned symbols[3] = {};
  int pending = 0;  // symbols of the current group read so far
  bool past = false;  // characters (blanks too) read since the last whole group
};

class CBase64Codec {
 public:
  CBase64Codec();
  CBase64Codec(const CBase64Codec &) = delete;
  CBase64Codec &operator=(const CBase64Codec &) = delete;

  // Builds the decode table; the decoders call it on first use.
  virtual void InitDecodeTable();
  virtual ~CBase64Codec();

  // Decodes the text and, only when it decodes with success, writes the bytes to the file (written
  // beside it and renamed into place). A file error is logged under "B64"; false then, and false
  // for a text that does not decode. (base64file.cpp: the codec itself needs no file or log.)
  bool DecodeToFile(const QString &text, const QString &path);
  // 1 when the text ended with "=", 0 otherwise. Bad characters or a group cut short leave the
  // output empty; a text ending at a group boundary without "=" keeps its bytes.
  virtual int DecodeText(const QString &text, QByteArray &out);
  // The same on a counted buffer of 16-bit characters.
  virtual int DecodeBuffer(const char16_t *text, qsizetype length, QByteArray &out);
  // Decodes the next part of a text that arrives in parts, appending its bytes to out; a group may
  // run across parts. Returns the state's status: kEnded once "=" was met (the rest of the part is
  // not read), kFailed at a bad character (the bytes appended so far stay in out), kMore otherwise.
  // Parts given after the end or a failure are not read. `read`, when given, receives the number
  // of characters read: through the "=", up to the bad character, or all.
  Base64DecodeState::Status DecodePart(const char16_t *text, qsizetype length, Base64DecodeState &state, QByteArray &out,
                                       qsizetype *read = nullptr);
  // Base64 text with CR LF after every 72 characters; always 1.
  virtual int Encode(const void *bytes, qsizetype length, QString &out);
  virtual int EncodeByteArray(const QByteArray &bytes, QString &out);
  // The same encoding as 8-bit characters, without line breaks; always 1.
  virtual int EncodeToBytes(const QByteArray &bytes, QByteArray &out);

  // Characters per line of Encode's text.
  static constexpr int kLineLength = 72;

 private:
  // Values of the decode table besides 0..63.
  static constexpr std::uint8_t kSkip = 254;
  static constexpr std::uint8_t kInvalid = 255;
  std::uint8_t m_decode[256];
};
