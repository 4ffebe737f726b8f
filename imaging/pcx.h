// PCX pictures: recognising and reading 1-bit (1 or 4 planes), 2-bit and 8-bit (1 or 3 planes)
// run-length encoded files.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"

class ByteReader;

// Whether the first bytes look like a PCX header (manufacturer 10, a known version, sane depth).
bool LooksLikePcx(const unsigned char *head, std::size_t n);

// Reads the PCX picture that starts offset bytes into path; NULL on failure (reported).
HDIB ReadPcxFile(const QString &path, std::int64_t offset = 0);
HDIB ReadPcxMemory(const unsigned char *data, std::size_t size);
HDIB ReadPcx(ByteReader &in, const QString &path);
