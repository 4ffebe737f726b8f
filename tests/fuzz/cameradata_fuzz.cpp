// Fuzzes the camera plug-in's reader of camera data: JPEG bytes through the segment walk, the Exif
// directories with the field slots and a tag map that reads tags of every kind in every way, the
// maker notes of each make and the APP12 block. Every value must name a field of the settings and
// stay within the longest text the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "plugins/camera/cameradata.h"

namespace {

class CheckingSink : public darevir::CameraFieldSink {
 public:
  void text(const QString &field, const QString &value) override {
    if (field.isEmpty() || value.size() > qsizetype(darevir::kMaxValueText) + 1) std::abort();
  }
  void time(const QString &field, std::int32_t) override {
    if (field.isEmpty()) std::abort();
  }
};

darevir::CameraTables makeTables() {
  darevir::CameraTables tables;
  // Low tag numbers are the maker notes' own; every Type with small and large element indexes.
  const int types[] = {2, 3, 4, 5, 7, 9, 10, 1};
  for (std::uint32_t tag = 0; tag < 48; ++tag) {
    darevir::ExifTagEntry entry;
    entry.tag = tag;
    entry.type = types[tag % 8];
    entry.offset = int(tag % 5 == 4 ? 70000 : tag % 5);
    entry.field = QStringLiteral("F%1").arg(tag);
    entry.valueTexts = {{0, QStringLiteral("zero")}, {1, QStringLiteral("one")}};
    tables.tagMap.push_back(entry);
  }
  for (std::uint32_t tag : {0x010Fu, 0x0110u, 0x8827u, 0x9209u, 0x9204u, 0xA002u}) {
    darevir::ExifTagEntry entry;
    entry.tag = tag;
    entry.type = int(tag % 6) + 2;
    entry.field = QStringLiteral("T%1").arg(tag);
    tables.tagMap.push_back(entry);
  }
  tables.zoomFactors.insert(QStringLiteral("Model"), 1.6);
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const darevir::CameraTables tables = makeTables();
  static const darevir::CameraReadSettings settings = [] {
    darevir::CameraReadSettings s;
    for (int i = 0; i < darevir::kSlotCount; ++i) s.slotFields[std::size_t(i)] = QStringLiteral("S%1").arg(i);
    s.zoomFactor = 0;
    s.tables = &tables;
    return s;
  }();
  CheckingSink sink;
  darevir::ReadCameraData(data, size, settings, sink);
  return 0;
}
