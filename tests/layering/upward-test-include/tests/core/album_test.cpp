// A planted fault for the layering check: a test of the album core using the window tests' helpers.
#include "tests/support/testsupport.h"
#include "tests/windows/windowstest.h"
