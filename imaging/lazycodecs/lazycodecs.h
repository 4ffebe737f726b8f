// The picture codec libraries (libtiff, libjpeg, lcms2, TurboJPEG, libdeflate) loaded the first
// time one of their functions is called, so that a start with nothing open maps none of them.
//
// The program executables link this library in place of the codec libraries themselves: it
// defines each function they call with the library's own name and prototype, and that function
// calls the real one, found once by the library's soname. Tests and benchmarks that link the
// codec libraries directly keep calling them directly.
#pragma once

#include <atomic>

namespace lazycodecs {

enum class Codec { Tiff, Jpeg, Lcms2, TurboJpeg, Deflate };

// The soname the library is loaded by, as the dynamic loader would look for it.
const char *Soname(Codec codec);

// The library loaded by its soname from the loader's search path (any thread; loaded once). A
// library that cannot be loaded ends the program, as the loader refuses to start a program without
// one: a line on the error output names it and the loader's reason.
void *Library(Codec codec);
void *LoadOrAbort(const char *soname);

// The library's function of that name; a function the library lacks ends the program the same way.
void *Function(Codec codec, const char *name);

// The real function behind a forwarder, found on its first call; first calls racing on several
// threads find the same address and store it alike.
template <typename Fn>
Fn Real(std::atomic<Fn> &slot, Codec codec, const char *name) {
  Fn fn = slot.load(std::memory_order_acquire);
  if (!fn) {
    fn = reinterpret_cast<Fn>(Function(codec, name));
    slot.store(fn, std::memory_order_release);
  }
  return fn;
}

}  // namespace lazycodecs

// Defines the library function `name` with the parameters `params` as a call of the real one with
// `args`. The header of the library declares the function with C linkage, so a definition whose
// prototype differs from it does not compile; the real function's type is taken from that header.
#define QUIRVEL_LAZY(codec, name, params, args)                                    \
  extern "C" auto name params -> decltype(name args) {                             \
    static std::atomic<decltype(&name)> real{nullptr};                            \
    return ::lazycodecs::Real(real, ::lazycodecs::Codec::codec, #name) args;       \
  }
