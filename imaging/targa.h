// Targa pictures: recognising and reading colour-mapped, true-colour and grey pictures,
// uncompressed or run-length encoded, stored bottom-up or top-down.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

class ByteReader;

// Whether the first bytes look like a Targa header (the format has no signature: the header's
// fields must hold values a Targa file can have).
bool LooksLikeTarga(const unsigned char *head, std::size_t n);

// Reads the Targa picture that starts offset bytes into path; NULL on failure (reported). A file
// that ends early gives the rows read so far.
HDIB ReadTgaFile(const QString &path, std::int64_t offset = 0);
HDIB ReadTgaMemory(const unsigned char *data, std::size_t size);
HDIB ReadTga(ByteReader &in, const QString &path);
