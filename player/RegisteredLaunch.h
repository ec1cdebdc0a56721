// RegisteredLaunch: starts the program registered for a file type, as the promotional page needs.
//
// The command comes from HKEY_CLASSES_ROOT (RegExtClass, RegVerbCommand). It is split into an
// argument vector by the one command-line splitter (ProcSplitCommandLine) first and "%1" is
// replaced afterwards, so the argument stays one argument of the started program whatever blanks or
// quotes it holds; no shell is involved.
//
//   OpenWithRegistered(".html", "open", "http://example.org/", true);
#pragma once

#include <string>

// Starts the program registered for `extension` under `verb` with `argument` in place of
// every "%1"; the argument always stays one argument of the started program.
void OpenWithRegistered(const std::string& extension, const std::string& verb,
                        const std::string& argument, bool wait);
