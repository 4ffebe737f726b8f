# Run with cmake -P: writes OUTPUT, a C++ source defining FUNCTION() that returns the contents of
# the files in INPUTS (a ;-separated list, passed with | in place of ;) concatenated, each
# followed by a newline, as one QByteArray.
string(REPLACE "|" ";" files "${INPUTS}")
set(body "")
foreach(f IN LISTS files)
  file(READ "${f}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
  string(APPEND body "${hex}'\\n',\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the string tables; do not edit.\n#include <QtCore/QByteArray>\n"
  "static const char kData[] = {${body} 0};\n"
  "const QByteArray &${FUNCTION}() {\n"
  "  static const QByteArray data = QByteArray::fromRawData(kData, sizeof(kData) - 1);\n"
  "  return data;\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
