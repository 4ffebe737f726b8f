// Loading the codec libraries by their sonames, once, from whichever thread asks first.
#include "imaging/lazycodecs/lazycodecs.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace lazycodecs {

namespace {

constexpr int kCodecs = 5;

// Worded as the dynamic loader words its refusal to start a program without a library.
[[noreturn]] void Refuse(const char *problem, const char *soname, const char *reason) {
  std::fprintf(stderr, "%s: %s %s: %s\n", program_invocation_short_name, problem, soname,
               reason ? reason : "unknown error");
  std::fflush(stderr);
  std::abort();
}

}  // namespace

const char *Soname(Codec codec) {
  static const char *const names[kCodecs] = {QUIRVEL_SONAME_TIFF, QUIRVEL_SONAME_JPEG, QUIRVEL_SONAME_LCMS2,
                                              QUIRVEL_SONAME_TURBOJPEG, QUIRVEL_SONAME_DEFLATE};
  return names[static_cast<int>(codec)];
}

void *LoadOrAbort(const char *soname) {
  // By the soname alone, as the loader finds what a program needs: never a path from elsewhere.
  void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) Refuse("error while loading shared library", soname, dlerror());
  return handle;
}

void *Library(Codec codec) {
  static std::once_flag once[kCodecs];
  static void *handles[kCodecs];
  const int i = static_cast<int>(codec);
  std::call_once(once[i], [i, codec] { handles[i] = LoadOrAbort(Soname(codec)); });
  return handles[i];
}

void *Function(Codec codec, const char *name) {
  void *handle = Library(codec);
  dlerror();
  void *function = dlsym(handle, name);
  if (!function) Refuse("symbol lookup error in", Soname(codec), dlerror());
  return function;
}

}  // namespace lazycodecs
