// The program's error handling for libjpeg, shared by the JPEG reader and writer: a library error
// formats its message into a buffer and jumps back to the caller's set-jump point; warnings are
// counted and the first one kept, so that the caller reports them once the library is done.
//
// Functions that set the jump point hold no objects with destructors between setjmp and the
// library calls, so the jump never skips a destructor.
#pragma once

#include "imaging/fileerror.h"
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;               // first member: the library sees only this
  std::jmp_buf jump;
  char lastMessage[JMSG_LENGTH_MAX];
  char firstWarning[JMSG_LENGTH_MAX];
  long warnings;
  FileError::Kind failure;  // what kind of failure ended the call (None: the library's own error)
};

// Sets up the manager and returns the library's view of it, for cinfo.err.
jpeg_error_mgr *InitJpegErrorManager(JpegErrorManager *manager);

// Ends the running library call with our own sentence, as a library error would.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, const char *text, FileError::Kind kind = FileError::Corrupt);

// The manager behind a library object.
inline JpegErrorManager *JpegErrors(j_common_ptr cinfo) { return reinterpret_cast<JpegErrorManager *>(cinfo->err); }
