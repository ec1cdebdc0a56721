// TraceCapture: points the trace at a file in a private folder for one test and reads it back
// as lines (without their CR LF).
#pragma once

#include "framework/runtime/Trace.h"
#include "tests/support/TempDir.h"

#include <vector>

class TraceCapture {
  public:
    TraceCapture() {
        TraceSetFile(dir_.File("ErrorLog.txt"));
        TraceStart("Test");
        skip_ = Lines().size(); // the header
    }
    ~TraceCapture() { TraceStop(); }

    std::string Raw() const { return ReadFile(dir_.File("ErrorLog.txt")); }
    // All lines of the file.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const std::string text = Raw();
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    // Lines written after the header.
    std::vector<std::string> Body() const {
        std::vector<std::string> lines = Lines();
        lines.erase(lines.begin(),
                    lines.begin() + static_cast<long>(std::min(skip_, lines.size())));
        return lines;
    }
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    size_t skip_ = 0;
};
