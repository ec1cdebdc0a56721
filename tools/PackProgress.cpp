/*
 * Turns the counts and times handed in by the caller into one redrawn terminal line or sparse log
 * lines. Step builds the line from the count, the quoted name and the average speed, cuts it to
 * the width and keeps it in line_. That string is the shared state: Note and End erase the
 * terminal line only while it holds text, and Note redraws from it.
 */
#include "tools/PackProgress.h"

#include "tools/PackMessages.h"

#include <sys/ioctl.h>

#include <cmath>

namespace {

constexpr size_t MinNameColumns = 12;

// "1:05", "2:03:04"
std::string Clock(double seconds) {
    // Rounded once, before the split, so that the parts carry: 59.6 becomes 60 and prints as 1:00,
    // not 0:60.
    const auto total = int64_t(std::lround(seconds));
    const int64_t hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(rest));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(rest));
    return text;
}

// The last `room` bytes of the name, with "..." in front when cut; a UTF-8 character is never
// cut in half.
std::string Tail(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    if (room <= 3) return "";
    size_t from = name.size() - (room - 3);
    // Bytes of the form 10xxxxxx continue a character, so the cut moves right past them and the
    // result may be shorter than room.
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80)
        ++from;
    return "..." + name.substr(from);
}

} // namespace

PackProgress::PackProgress(std::FILE* stream, bool terminal, bool quiet, int columns, int64_t total)
    : stream_(stream), terminal_(terminal), quiet_(quiet), columns_(columns), total_(total) {}

std::string PackProgress::Rate(int64_t done, double seconds) const {
    if (done <= 0 || seconds <= 0) return "";
    // The average since the start: 50 of 200 files in 20 s give 2.5 pictures/s, and the 150 left
    // take 60 s, shown as 1:00.
    const double rate = double(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f pictures/s, %s left", rate,
                  Clock(double(total_ - done) / rate).c_str());
    return text;
}

void PackProgress::Step(int64_t done, const std::string& name, double seconds) {
    if (quiet_) return;
    const std::string count = std::to_string(done) + "/" + std::to_string(total_);
    const std::string rate = Rate(done, seconds);
    if (!terminal_) {
        if (done % LineEvery == 0 && done < total_)
            PackSay(stream_, count + " files" + (rate.empty() ? "" : ", " + rate));
        return;
    }
    // The last file skips the time limit, so the line ends on the full count; a negative drawnAt_
    // means nothing was drawn yet.
    if (done < total_ && drawnAt_ >= 0 && seconds - drawnAt_ < RedrawSeconds) return;
    drawnAt_ = seconds;
    std::string head = "vorlapack: " + count + " ", tail = rate.empty() ? "" : " " + rate;
    std::string file = PackQuote(name);
    if (columns_ > 0) {
        // One column stays free: a line that fills the terminal wraps on some of them. The rate
        // goes first when it would leave the name fewer than MinNameColumns.
        const size_t room = size_t(columns_) - 1;
        // With 50 columns room is 49: a head of 18 bytes, a rate of 26 and the 12 make 56, so the
        // rate goes and the name gets 31. A rate that stays has passed this test, so the unsigned
        // subtraction below cannot wrap.
        if (head.size() + tail.size() + MinNameColumns > room) tail.clear();
        file = head.size() < room ? Tail(file, room - head.size() - tail.size()) : "";
    }
    line_ = head + file + tail;
    Draw();
}

void PackProgress::Draw() {
    // The erase after the text removes what a longer previous line left behind.
    std::fprintf(stream_, "\r%s\x1b[K", line_.c_str());
    std::fflush(stream_);
}

void PackProgress::Note(const std::string& message) {
    if (terminal_ && !line_.empty()) std::fputs("\r\x1b[K", stream_);
    PackSay(stream_, message);
    if (terminal_ && !line_.empty()) Draw();
}

void PackProgress::End() {
    if (terminal_ && !line_.empty()) std::fputs("\r\x1b[K", stream_);
    line_.clear();
    std::fflush(stream_);
}

int PackTerminalColumns(std::FILE* stream) {
    winsize size{};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// With 12 skipped files the text ends in "and 2 more, listed above", so the caller must have
// printed a note for each one before.
std::string PackSkippedText(const std::vector<std::string>& skipped) {
    constexpr size_t Named = 10; // skipped files named; the rest are counted
    if (skipped.empty()) return "";
    std::string text = "; skipped " + std::to_string(skipped.size()) + " files: ";
    for (size_t i = 0; i < skipped.size() && i < Named; ++i)
        text += (i ? ", " : "") + PackQuote(skipped[i]);
    if (skipped.size() > Named)
        text += " and " + std::to_string(skipped.size() - Named) + " more, listed above";
    return text;
}
