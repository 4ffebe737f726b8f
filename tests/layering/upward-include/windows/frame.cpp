// The allowed direction, beside the planted fault: a window using the album core.
#include "core/app.h"
#include "imaging/dib.h"
#include "resources/ids.h"
