// The camera plug-in's own texts: those the program reads from every plug-in (QPX_GetString 1 to
// 7), the English names of its field slots (201 to 215), and the texts of its set-up dialog.
#pragma once

#include <QtCore/QString>

namespace darevir {

// The plug-in's name: how the program and scripts find it, and its profile section.
inline constexpr char kPluginName[] = "Qpx_DareVir";

// The text of an id, empty for an id the plug-in has no text of.
QString Text(unsigned id);

}  // namespace darevir
