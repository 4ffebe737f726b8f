// Fuzz target of the language-file reader (see langfile_fuzz_driver.h for what it checks).
#include <cstdio>

#include "tests/fuzz/langfile_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString failure = langfile_fuzz::run(data, size);
  if (!failure.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(failure));
    __builtin_trap();
  }
  return 0;
}
