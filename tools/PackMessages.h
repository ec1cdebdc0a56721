// PackMessages: how vorlapack prints file names and its own lines.
//
// A file name may hold any byte but "/" and NUL, newlines and terminal escapes included. Every
// name is printed through PackQuote, and every line through PackSay, so that a name can neither
// start a line of its own (a forged "vorlapack: ..." line) nor drive the terminal.
//
//   PackSay(err, "skipped " + PackQuote(path) + ": " + reason);
#pragma once

#include <cstdio>
#include <string>

// 'name' with the quote, the backslash and control characters escaped: \' \\ \n \t \r \xNN.
// Other bytes, UTF-8 included, stay as they are.
std::string PackQuote(const std::string& name);

// Writes "vorlapack: " + message + "\n"; control characters left in the message (from a
// library's error text) are escaped as in PackQuote.
void PackSay(std::FILE* stream, const std::string& message);

// The message with control characters escaped, for a line the caller writes itself.
std::string PackPrintable(const std::string& message);
