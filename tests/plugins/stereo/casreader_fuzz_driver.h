// What the Cut-and-Send reader's fuzz target does with one input, shared with the ordinary tests
// that replay past finds: the bytes are fed in reads of the sizes the input's first byte picks,
// as a display and as a source; the reader never takes more than its limits allow and, once it
// failed, stays failed. Returns an empty text, or what went wrong.
#pragma once

#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/stereo/casreader.h"

namespace casreader_fuzz {

inline QString run(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return QString();
  const std::size_t step = std::size_t(data[0] % 17) + 1;
  for (auto role : {duospec::CasReader::Role::kDisplay, duospec::CasReader::Role::kSource}) {
    duospec::CasReader reader(role);
    std::vector<duospec::CasMessage> messages;
    bool failed = false;
    for (std::size_t at = 1; at < size; at += step) {
      const std::size_t n = std::min(step, size - at);
      const bool ok = reader.feed(reinterpret_cast<const char *>(data + at), qsizetype(n), messages);
      if (failed && ok) return QStringLiteral("took bytes after it failed");
      failed = failed || !ok;
      if (reader.pictureBytes() > duospec::CasReader::kMaxPicture) return QStringLiteral("a picture beyond the limit");
    }
    for (const duospec::CasMessage &m : messages) {
      if (m.line.size() > duospec::CasReader::kMaxLine) return QStringLiteral("a line beyond the limit");
      if (m.bytes.size() > duospec::CasReader::kMaxPicture) return QStringLiteral("a picture beyond the limit");
      if (!m.name.isEmpty() && duospec::CasReader::BareName(m.name) != m.name) return QStringLiteral("a name that is no bare name");
      if (role == duospec::CasReader::Role::kSource && m.kind != duospec::CasMessage::kAcknowledgement &&
          m.kind != duospec::CasMessage::kOther)
        return QStringLiteral("a source that read a display's message");
    }
  }
  return QString();
}

}  // namespace casreader_fuzz
