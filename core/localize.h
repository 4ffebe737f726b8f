// Text resources in the user's language: from the language file when one is loaded, otherwise
// the program's own. (Menus are localised by the window layer: windows/menulocalize.h.)
#pragma once

#include <QtCore/QString>
#include <optional>

// A text resource: from the language file when asked and one is loaded, otherwise from the
// program; none when neither has it.
std::optional<QString> LoadTextResource(int id, bool fromLanguageLibrary);
