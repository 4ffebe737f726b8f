// Precompiled header of the targets that use the widget toolkit: the shared one and the widget
// classes.
#pragma once
#include "pch.h"
#ifdef __cplusplus
#include <QtWidgets/QWidget>
#endif
