// The folders of this checkout, the only paths the build hands to the tests' sources.
#include "tests/support/testsupport.h"

namespace testing_support {

QString sourceDir() { return QStringLiteral(QUIRVEL_SOURCE_DIR); }
QString binaryDir() { return QStringLiteral(QUIRVEL_BINARY_DIR); }

}  // namespace testing_support
