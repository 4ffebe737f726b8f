// The allowed direction, beside the planted fault: a window using the commands below it.
#include "windows/commands/commandrouter.h"
#include "windows/mainframe.h"
