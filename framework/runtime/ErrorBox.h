// ErrorBox: the two message boxes of the framework and the handler step that writes a caught
// exception to the trace. Without a display a box prints one line on standard error instead.
#pragma once

#include <string>

// The program file's name up to its first ".", spelled as the file is ("VorlaMain"): the name
// that the program's own lines on standard error begin with.
std::string ProgramTitle();
// Caption of ErrorBox: ProgramTitle with its later letters lower case ("Vorlamain").
std::string AppTitle();
void ErrorBox(const std::string& text);
// With `on`, boxes print their line on standard error even where a display is open: a show in
// a screen-saver daemon's window must not put a dialog over the locked screen.
void ErrorBoxToStderr(bool on);
void FatalBox(const std::string& text);
// Description of the exception being handled (type, module, address, message); at most
// 1025 characters. Call only inside a catch handler.
std::string ExceptionText();
// In a catch handler: with the trace on, writes "Error: " + ExceptionText() and an empty line.
void TraceException();
