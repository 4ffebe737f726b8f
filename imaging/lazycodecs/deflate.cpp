// The libdeflate functions the programs call (thumbnail streams).
#include "imaging/lazycodecs/lazycodecs.h"

#include <libdeflate.h>

// Each line becomes a C-linkage function that finds its libdeflate namesake on the first call and
// goes through the kept address afterwards. Arguments and results pass unchanged, so a compressor
// or decompressor allocated here belongs to the real library and is released through the matching
// free forwarder.
QUIRVEL_LAZY(Deflate, libdeflate_alloc_compressor, (int a0), (a0))
QUIRVEL_LAZY(Deflate, libdeflate_alloc_decompressor, (), ())
QUIRVEL_LAZY(Deflate, libdeflate_free_compressor, (struct libdeflate_compressor *a0), (a0))
QUIRVEL_LAZY(Deflate, libdeflate_free_decompressor, (struct libdeflate_decompressor *a0), (a0))
QUIRVEL_LAZY(Deflate, libdeflate_zlib_compress, (struct libdeflate_compressor *a0, const void *a1, size_t a2, void *a3, size_t a4), (a0, a1, a2, a3, a4))
QUIRVEL_LAZY(Deflate, libdeflate_zlib_compress_bound, (struct libdeflate_compressor *a0, size_t a1), (a0, a1))
QUIRVEL_LAZY(Deflate, libdeflate_zlib_decompress_ex, (struct libdeflate_decompressor *a0, const void *a1, size_t a2, void *a3, size_t a4, size_t *a5, size_t *a6), (a0, a1, a2, a3, a4, a5, a6))
