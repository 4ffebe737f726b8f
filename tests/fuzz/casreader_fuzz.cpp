// Fuzz target of the stereo plug-in's Cut-and-Send reader (see
// tests/plugins/stereo/casreader_fuzz_driver.h for what it checks).
#include <cstdlib>

#include "tests/plugins/stereo/casreader_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!casreader_fuzz::run(data, size).isEmpty()) std::abort();
  return 0;
}
