// The libjpeg functions the programs call.
#include "imaging/lazycodecs/lazycodecs.h"

#include <cstdio>

#include <jpeglib.h>

// Forwards compression, decompression, marker and error-manager calls to the real libjpeg, each
// through its own kept address, while the library itself is loaded once for them all. The two
// create functions appear under their capitalised names because jpeg_create_compress and
// jpeg_create_decompress are macros in jpeglib.h that add the header's version and the struct
// size; both pass through unchanged, so the library checks the caller's own values. The cstdio
// include has to precede jpeglib.h, which uses FILE and size_t without declaring them. A program
// linked against these forwarders needs a line here for any further libjpeg function it calls,
// with the header's exact prototype.
QUIRVEL_LAZY(Jpeg, jpeg_CreateCompress, (j_compress_ptr a0, int a1, size_t a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_CreateDecompress, (j_decompress_ptr a0, int a1, size_t a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_calc_output_dimensions, (j_decompress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_default_colorspace, (j_compress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_destroy_compress, (j_compress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_destroy_decompress, (j_decompress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_finish_compress, (j_compress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_finish_decompress, (j_decompress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_mem_dest, (j_compress_ptr a0, unsigned char **a1, unsigned long *a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_mem_src, (j_decompress_ptr a0, const unsigned char *a1, unsigned long a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_read_header, (j_decompress_ptr a0, boolean a1), (a0, a1))
QUIRVEL_LAZY(Jpeg, jpeg_read_scanlines, (j_decompress_ptr a0, JSAMPARRAY a1, JDIMENSION a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_set_defaults, (j_compress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_set_marker_processor, (j_decompress_ptr a0, int a1, jpeg_marker_parser_method a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_set_quality, (j_compress_ptr a0, int a1, boolean a2), (a0, a1, a2))
QUIRVEL_LAZY(Jpeg, jpeg_simple_progression, (j_compress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_start_compress, (j_compress_ptr a0, boolean a1), (a0, a1))
QUIRVEL_LAZY(Jpeg, jpeg_start_decompress, (j_decompress_ptr a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_std_error, (struct jpeg_error_mgr *a0), (a0))
QUIRVEL_LAZY(Jpeg, jpeg_stdio_src, (j_decompress_ptr a0, FILE *a1), (a0, a1))
QUIRVEL_LAZY(Jpeg, jpeg_write_marker, (j_compress_ptr a0, int a1, const JOCTET *a2, unsigned int a3), (a0, a1, a2, a3))
QUIRVEL_LAZY(Jpeg, jpeg_write_scanlines, (j_compress_ptr a0, JSAMPARRAY a1, JDIMENSION a2), (a0, a1, a2))
