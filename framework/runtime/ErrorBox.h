// ErrorBox: the two message boxes of the framework and the handler step that writes a caught
// exception to the trace. Without a display a box prints one line on standard error instead.
#pragma once

#include <string>

// Caption of ErrorBox: the program file's name up to its first ".", later letters lower case.
std::string AppTitle();
void ErrorBox(const std::string& text);
void FatalBox(const std::string& text);
// Description of the exception being handled (type, module, address, message); at most
// 1025 characters. Call only inside a catch handler.
std::string ExceptionText();
// In a catch handler: with the trace on, writes "Error: " + ExceptionText() and an empty line.
void TraceException();
