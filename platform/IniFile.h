// IniFile: writing one value of an INI file ("[section]" lines followed by "key=value"
// lines), as the system's profile files are kept.
//
//   IniWriteString("/home/u/.config/x/system.ini", "boot", "SCRNSAVE.EXE", "/opt/x/Run");
//
// Section and key names match without regard to ASCII case. Every other line of the file,
// comments and blank lines included, stays as it was, and so does the file's line ending.
// A missing section is appended; a missing key goes after the last key of its section.
// The file is changed as the settings store changes its files (see TextFile): under the lock
// "<file>.lock", through a new temporary file, fsync and rename, so a reader sees either the
// old or the new file; a file that is a symbolic link is replaced at the link's end.
#pragma once

#include <string>

// False when the file exists but cannot be read (a FIFO or other special file is not read),
// or the new file cannot be written.
bool IniWriteString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);
