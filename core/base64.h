// Base64 text for the binary parts of the picture XML form (thumbnails, picture and sound files),
// with the standard alphabet. The encoder always ends its text with "=", also when no padding is
// due, and the decoder reports success only when it meets "=": a text this codec wrote decodes
// with success, a text cut short (or another writer's unpadded text) decodes into the right bytes
// but is reported as a failure, so callers never take a truncated part for a whole one.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>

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
  // for a text that does not decode.
  virtual bool DecodeToFile(const QString &text, const QString &path);
  // 1 when the text ended with "=", 0 otherwise. Bad characters or a group cut short leave the
  // output empty; a text ending at a group boundary without "=" keeps its bytes.
  virtual int DecodeText(const QString &text, QByteArray &out);
  // The same on a counted buffer of 16-bit characters.
  virtual int DecodeBuffer(const char16_t *text, qsizetype length, QByteArray &out);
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
