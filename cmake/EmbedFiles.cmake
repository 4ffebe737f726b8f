# Run with cmake -P: writes OUTPUT, a C++ source defining FUNCTION().
#
# Without NAMES, FUNCTION() returns the contents of the files in INPUTS (a ;-separated list, passed
# with | in place of ;) concatenated, each followed by a newline, as one QByteArray.
# With NAMES (one name per input, passed the same way), FUNCTION() returns each file as it is,
# under its name, as a const QList<EmbeddedFile> & (resources/resources.h).
string(REPLACE "|" ";" files "${INPUTS}")
string(REPLACE "|" ";" names "${NAMES}")

# The bytes of a file as a C initializer list.
function(bytes_of file out)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

if(names)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(f IN LISTS files)
    list(GET names ${index} name)
    bytes_of("${f}" hex)
    string(APPEND arrays "static const char kData${index}[] = {${hex} 0};\n")
    string(APPEND entries "      {QStringLiteral(\"${name}\"), QByteArray::fromRawData(kData${index}, sizeof(kData${index}) - 1)},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE "${OUTPUT}.tmp" "// Generated from the files named below; do not edit.\n#include \"resources/resources.h\"\n"
    "${arrays}"
    "const QList<EmbeddedFile> &${FUNCTION}() {\n"
    "  static const QList<EmbeddedFile> files = {\n${entries}  };\n"
    "  return files;\n}\n")
else()
  set(body "")
  foreach(f IN LISTS files)
    bytes_of("${f}" hex)
    string(APPEND body "${hex}'\\n',\n")
  endforeach()
  file(WRITE "${OUTPUT}.tmp" "// Generated from the string tables; do not edit.\n#include <QtCore/QByteArray>\n"
    "static const char kData[] = {${body} 0};\n"
    "const QByteArray &${FUNCTION}() {\n"
    "  static const QByteArray data = QByteArray::fromRawData(kData, sizeof(kData) - 1);\n"
    "  return data;\n}\n")
endif()
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
