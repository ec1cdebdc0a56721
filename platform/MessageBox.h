// MessageBox: a modal error message box with a single OK button, through GTK 3.
#pragma once

#include <string>

// Shows the box and returns when the user closes it. Returns false, showing nothing, when no
// display can be opened; the caller then reports the text another way.
bool PlatformErrorBox(const std::string& caption, const std::string& text);
