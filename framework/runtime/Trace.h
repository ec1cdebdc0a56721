// Trace: the diagnostic log. Off until TraceStart; every line is appended by opening,
// writing and closing the file, so a line is on disk as soon as it is written. Blocks of
// lines begin with "#", error reports with "!" (error) or "?" (warning). Failures of the
// trace's own file operations are never recorded.
#pragma once

#include <cstdint>
#include <string>

void TraceSetFile(const std::string& name);
const std::string& TraceFile();
void TraceStart(const std::string& title);
void TraceStop();
bool TraceActive();
void TraceLine(const std::string& text);
// Each CR LF separated piece becomes a line with "#" in front; "" writes "#".
void TraceBlock(const std::string& text);
void TraceMemory();
void TraceDrive(const std::string& root);
// The eight-line error report: marker line with the pair and `text`, "@;0", memory block, drive
// block.
void TraceErrorReport(char marker, int32_t area, int32_t code, const std::string& text);
