// Writing the custom tools to the profile, in the form ReadCustomTools (core/customtool.h) reads.
#pragma once

#include <QtCore/QList>

struct CustomTool;

// False when the profile could not be written.
bool WriteCustomTools(const QList<CustomTool> &tools);
