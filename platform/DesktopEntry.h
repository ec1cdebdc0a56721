// DesktopEntry: the launch command of a freedesktop.org desktop file, turned into a command
// line of the kind kept in HKEY_CLASSES_ROOT ("\"program\" args \"%1\"").
//
// The Exec value is unescaped (\s \n \t \r \\), split by the Exec quoting rules (double quotes
// group; inside them \" \` \$ \\ stand for the character), and its field codes translated:
// %u %U %f %F become "%1", %i %c %k and the deprecated codes are dropped, %% is "%". An Exec
// without a file or address code gets "%1" appended, as the desktop itself would pass the
// file last. The result splits back (ProcSplitCommandLine) into the program and arguments.
//
//   std::string exec, command;
//   if (DesktopReadExec(fileText, exec) && DesktopExecToCommand(exec, command)) ...
#pragma once

#include <string>
#include <vector>

// The Exec value of the [Desktop Entry] group, unescaped. False when there is none.
bool DesktopReadExec(const std::string& fileText, std::string& exec);
// Splits an Exec value into arguments. False on an unclosed quote or a bad escape.
bool DesktopSplitExec(const std::string& exec, std::vector<std::string>& args);
// The command line for HKEY_CLASSES_ROOT. False when the Exec value is unusable.
bool DesktopExecToCommand(const std::string& exec, std::string& command);
