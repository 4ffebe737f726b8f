// Writing the custom tools to the profile, in the form ReadCustomTools (core/customtool.h) reads.
#pragma once

#include <QtCore/QList>

struct CustomTool;

// False when the profile could not be written.
bool WriteCustomTools(const QList<CustomTool> &tools);
// After the list changed: the joystick command map keeps its 17 fixed commands and one entry per
// tool (command 100 + k for tool k); entries that stay keep their buttons, new ones have none.
void FitJoystickMapToTools(int toolCount);
