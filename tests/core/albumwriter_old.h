// A writer of the older album versions, kept in the tests to make fixtures of every version the
// reader must take (256 to 289): what a program of that version wrote, field by field, written
// independently of the program's own archive code.
#pragma once

#include <QtCore/QByteArray>
#include <cstdint>

class CQuirvelDoc;

namespace album_fixtures {

// The album as version V wrote it. withHeader false writes the headerless form (only for 256).
// A version below 279 stores the delay in seconds (the album's delay / 10).
QByteArray WriteOldAlbum(const CQuirvelDoc &album, std::uint32_t version, bool withHeader = true);

// Byte helpers for hand-made files.
void PutU8(QByteArray &out, std::uint8_t v);
void PutU16(QByteArray &out, std::uint16_t v);
void PutU32(QByteArray &out, std::uint32_t v);
void PutWide(QByteArray &out, const QString &text);  // the wide text form
void PutNarrow(QByteArray &out, const QByteArray &text);  // the narrow text form

}  // namespace album_fixtures
