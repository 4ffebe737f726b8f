// libjpeg error exit, message output and warnings, routed into buffers.
#include "imaging/jpegerror.h"

#include <cstring>

namespace {

void outputMessage(j_common_ptr cinfo) {
  JpegErrorManager *m = JpegErrors(cinfo);
  (*cinfo->err->format_message)(cinfo, m->lastMessage);
}

void errorExit(j_common_ptr cinfo) {
  outputMessage(cinfo);
  std::longjmp(JpegErrors(cinfo)->jump, 1);
}

// Warnings (level -1) are kept, the first one's text too; trace messages are dropped.
void emitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  JpegErrorManager *m = JpegErrors(cinfo);
  if (m->warnings++ == 0) (*cinfo->err->format_message)(cinfo, m->firstWarning);
  cinfo->err->num_warnings++;
}

}  // namespace

jpeg_error_mgr *InitJpegErrorManager(JpegErrorManager *manager) {
  jpeg_error_mgr *err = jpeg_std_error(&manager->pub);
  err->error_exit = errorExit;
  err->output_message = outputMessage;
  err->emit_message = emitMessage;
  err->trace_level = 0;
  manager->lastMessage[0] = 0;
  manager->firstWarning[0] = 0;
  manager->warnings = 0;
  return err;
}

void FailJpeg(j_common_ptr cinfo, const char *text, FileError::Kind kind) {
  JpegErrorManager *m = JpegErrors(cinfo);
  m->failure = kind;
  std::strncpy(m->lastMessage, text, sizeof m->lastMessage - 1);
  m->lastMessage[sizeof m->lastMessage - 1] = 0;
  std::longjmp(m->jump, 1);
}
