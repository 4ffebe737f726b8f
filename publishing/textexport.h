// The text list of an album export: one file listing the pictures of the scope in one of four
// forms (Bare: the paths; Standard: a header and a numbered line per picture with the first line of
// its comment; Verbose: the keyword and custom-field tables, and per picture its size, comment,
// keywords and field values; CSV: one ";"-separated row per picture with a column per custom
// field), in the encoding of the settings, every line ended by CR LF.
#pragma once

#include "publishing/exportjob.h"

class CEncodedTextFile;

class TextListExporter : public ExportJob {
 public:
  using ExportJob::ExportJob;
  // Writes the list (the output folder joined with the output file name); true when the file was
  // written. The status says how it ended.
  bool Run();
  // Where the list goes; empty when the names would lead out of the output folder.
  QString OutputPath() const;

 private:
  void WriteHeader(CEncodedTextFile &file);
  void WritePicture(CEncodedTextFile &file, MyPicture &picture, int number);
};
