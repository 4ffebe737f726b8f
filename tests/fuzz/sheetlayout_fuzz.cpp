// Fuzz target of the sheet-layout file reader (see sheetlayout_fuzz_driver.h for what it checks).
#include <cstdio>

#include "tests/fuzz/sheetlayout_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString failure = sheetlayout_fuzz::run(data, size);
  if (!failure.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(failure));
    __builtin_trap();
  }
  return 0;
}
