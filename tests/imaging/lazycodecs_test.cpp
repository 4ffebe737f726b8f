// The forwarders of the codec libraries, which this test program links in their place, as the
// programs do: every other imaging test runs the codecs through them. Here: the calls reach the
// forwarders, each library is loaded only by the first call of one of its functions, first calls
// racing on several threads all find the real function, and a library or function that cannot be
// found ends the program with a line that names it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include "imaging/lazycodecs/lazycodecs.h"

namespace {

using lazycodecs::Codec;

constexpr Codec kCodecs[] = {Codec::Tiff, Codec::Jpeg, Codec::Lcms2, Codec::TurboJpeg, Codec::Deflate};

// The file that defines the code at address.
std::string DefiningFile(const void *address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

bool Loaded(Codec codec) {
  void *handle = dlopen(lazycodecs::Soname(codec), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(LazyCodecs, CallsReachTheForwardersAndTheyReachTheLibraries) {
  const std::string self = DefiningFile(reinterpret_cast<const void *>(&Loaded));
  struct Case {
    Codec codec;
    const void *forwarder;
    const char *name;
  };
  const Case cases[] = {
      {Codec::Tiff, reinterpret_cast<const void *>(&TIFFClientOpenExt), "TIFFClientOpenExt"},
      {Codec::Tiff, reinterpret_cast<const void *>(&TIFFGetField), "TIFFGetField"},
      {Codec::Jpeg, reinterpret_cast<const void *>(&jpeg_read_header), "jpeg_read_header"},
      {Codec::Lcms2, reinterpret_cast<const void *>(&cmsCreateTransform), "cmsCreateTransform"},
      {Codec::TurboJpeg, reinterpret_cast<const void *>(&tjTransform), "tjTransform"},
      {Codec::Deflate, reinterpret_cast<const void *>(&libdeflate_zlib_decompress_ex), "libdeflate_zlib_decompress_ex"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DefiningFile(c.forwarder), self);
    const std::string library = DefiningFile(lazycodecs::Function(c.codec, c.name));
    EXPECT_NE(library, self);
    EXPECT_NE(library.find(lazycodecs::Soname(c.codec)), std::string::npos) << library;
  }
}

// In a process of its own, so that nothing has called a codec before.
TEST(LazyCodecs, EachLibraryIsLoadedByTheFirstCallOfOneOfItsFunctions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int step = 1;
        for (Codec codec : kCodecs)
          if (Loaded(codec)) std::_Exit(step);
        step = 10;
        if (cmsGetEncodedCMMversion() != LCMS_VERSION || !Loaded(Codec::Lcms2)) std::_Exit(step + 1);
        if (Loaded(Codec::Tiff) || Loaded(Codec::Deflate) || Loaded(Codec::TurboJpeg)) std::_Exit(step + 2);
        libdeflate_free_compressor(libdeflate_alloc_compressor(6));
        if (!Loaded(Codec::Deflate) || Loaded(Codec::Tiff) || Loaded(Codec::TurboJpeg)) std::_Exit(step + 3);
        tjhandle transform = tjInitTransform();
        if (!transform || tjDestroy(transform) != 0 || !Loaded(Codec::TurboJpeg) || Loaded(Codec::Tiff))
          std::_Exit(step + 4);
        jpeg_error_mgr errors{};
        if (jpeg_std_error(&errors) != &errors || !Loaded(Codec::Jpeg)) std::_Exit(step + 5);
        if (!TIFFGetVersion() || !Loaded(Codec::Tiff)) std::_Exit(step + 6);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LazyCodecs, FirstCallsRacingOnManyThreadsAllReachTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int kThreads = 8;
        std::latch start(kThreads);
        std::vector<int> versions(kThreads);
        std::vector<size_t> bounds(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
          threads.emplace_back([&, i] {
            start.arrive_and_wait();
            versions[i] = cmsGetEncodedCMMversion();
            libdeflate_compressor *compressor = libdeflate_alloc_compressor(1);
            bounds[i] = compressor ? libdeflate_zlib_compress_bound(compressor, 1000) : 0;
            libdeflate_free_compressor(compressor);
          });
        for (std::thread &t : threads) t.join();
        for (int i = 0; i < kThreads; ++i)
          if (versions[i] != LCMS_VERSION || bounds[i] < 1000 || bounds[i] != bounds[0]) std::_Exit(1);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// The dynamic loader refuses to start a program whose library is missing; a library loaded later
// ends it the same way, at its first call, saying which.
TEST(LazyCodecs, AMissingLibraryOrFunctionEndsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(lazycodecs::LoadOrAbort("libquirvel-absent.so.7"),
               "error while loading shared library libquirvel-absent\\.so\\.7: libquirvel-absent\\.so\\.7: cannot open");
  const std::string deflate = QRegularExpression::escape(QString::fromLatin1(lazycodecs::Soname(Codec::Deflate))).toStdString();
  EXPECT_DEATH(lazycodecs::Function(Codec::Deflate, "libdeflate_no_such_function"),
               "symbol lookup error in " + deflate + ": .*undefined symbol: libdeflate_no_such_function");
}

}  // namespace
