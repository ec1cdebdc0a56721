// PackProgress: what a build tells the user while it runs.
//
// On a terminal one line is rewritten in place: files done of the total, the current file,
// pictures per second and the time left. Elsewhere (a log, a pipe) a line is written every 100
// files instead. Quiet shows nothing. Notes (a skipped file) are lines of their own in every
// mode; on a terminal the progress line is cleared for them and drawn again below.
// Times come from the caller, in seconds since the start, so the reports can be tested.
//
//   PackProgress progress(stderr, isatty(2), false, 80, files.size());
//   progress.Step(done, name, seconds); progress.Note("skipped 'a.txt': ..."); progress.End();
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class PackProgress {
  public:
    // `columns`: the terminal's width, which the line is kept under (0: no limit).
    PackProgress(std::FILE* stream, bool terminal, bool quiet, int columns, int64_t total);

    // `done` files of the total are handled, the last of them `name`.
    void Step(int64_t done, const std::string& name, double seconds);
    // A line that stays; the message is printed through PackSay.
    void Note(const std::string& message);
    // Clears the progress line.
    void End();

    static constexpr int64_t LineEvery = 100;    // files, when not on a terminal
    static constexpr double RedrawSeconds = 0.1; // at most ten redraws a second

  private:
    std::string Rate(int64_t done, double seconds) const;
    void Draw();

    std::FILE* stream_;
    bool terminal_;
    bool quiet_;
    int columns_;
    int64_t total_;
    std::string line_; // the progress line as last drawn; empty when none is shown
    double drawnAt_ = -1;
};

// The width of the terminal `stream` writes to; 0 when it is not a terminal.
int PackTerminalColumns(std::FILE* stream);

// The end of a summary for the files a run skipped: "; skipped 3 files: 'a', 'b', 'c'", the
// first ten named and the rest counted; empty when none was skipped.
std::string PackSkippedText(const std::vector<std::string>& skipped);
