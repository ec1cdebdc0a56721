/*
 * Appends diagnostic lines to one text file through the tracked-file functions. TraceStart
 * replaces the file and writes a header; the other writers return at once while the trace is off
 * and reach the file through TraceLine, which opens, appends and closes for each line. The file
 * name and the on/off flag are plain globals without locking, so calls from several threads need
 * outside locking. TraceLine turns the flag off while it works, so errors raised by its own file
 * calls cannot start another line.
 */
#include "framework/runtime/Trace.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"
#include "platform/SystemInfo.h"

#include <ctime>

namespace {

std::string traceFile = "/trace.txt";
bool traceOn = false;

std::string Digits(uint32_t value) {
    return FormatNumber(value, 0);
}
// The cast keeps the low 32 bits, so callers scale to megabytes first: 17179869184 bytes arrive as
// 16384 and print as "16,384".
std::string Grouped(uint64_t value) {
    return FormatNumber(static_cast<uint32_t>(value), 100);
}

std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d, %H:%M", &local);
    return text;
}

// "OS: Debian GNU/Linux 12 (bookworm) v6.1 - build 0 - Linux 6.1.0-28-amd64 #1 SMP ...": the
// distribution, the kernel's numbers, then the kernel's own words.
std::string SystemLine() {
    const SysOsVersion os = SysOsInfo();
    std::string name = !os.distribution.empty() ? os.distribution
                       : !os.family.empty()     ? os.family
                                                : "N/A";
    const std::string kernel = os.family + " " + os.release + " " + os.details;
    return "OS: " + name + " v" + Digits(os.major) + "." + Digits(os.minor) + " - build " +
           Digits(os.build & 0xFFFF) + " - " + kernel.substr(0, 128);
}

std::string ProcessorLine() {
    const std::string model = SysCpuModel();
    return "CPU: " + (model.empty() ? std::string("N/A") : model) +
           ", processors: " + Digits(static_cast<uint32_t>(SysCpuCount()));
}

} // namespace

// Takes effect at the next line even while tracing, since TraceLine reopens by name; the old file
// is left as it is.
void TraceSetFile(const std::string& name) {
    traceFile = name;
}
const std::string& TraceFile() {
    return traceFile;
}
bool TraceActive() {
    return traceOn;
}
void TraceStop() {
    traceOn = false;
}

void TraceStart(const std::string& title) {
    GuardSetSuppressed(true);
    traceOn = false;
    int32_t id = NoValue;
    // FileDelete gives 0 for an absent file too, so a first run gets through; if either call
    // fails, the trace stays off.
    if (FileDelete(traceFile) == 0 && FileOpenText(id, traceFile, FileModeCreate) == 0) {
        FileCloseText(id);
        traceOn = true;
        TraceLine(title);
        TraceLine("Trace started at " + LocalStamp());
        try {
            TraceLine(SystemLine());
            TraceLine(ProcessorLine());
        } catch (...) {
            // Machine figures are a courtesy; a failure skips the rest of them.
        }
        TraceLine(std::string(75, '_'));
    }
    GuardSetSuppressed(false);
}

void TraceLine(const std::string& text) {
    if (!traceOn) return;
    GuardSetSuppressed(true);
    traceOn = false;
    // A copy, not a reference: FileOpenText overwrites the current name, and an error text built
    // afterwards would otherwise name the trace file.
    const std::string keptName = CurrentFileName();
    int32_t id = NoValue;
    if (FileOpenText(id, traceFile, FileModeAppend) == 0) {
        FileWriteLine(id, text);
        // Closed even when the write failed, so a full disk does not pile up open files.
        FileCloseText(id);
    }
    SetCurrentFileName(keptName);
    traceOn = true;
    GuardSetSuppressed(false);
}

void TraceBlock(const std::string& text) {
    if (!traceOn) return;
    if (text.empty()) {
        TraceLine("#");
        return;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line(1, '#');
        line.append(text, start, end - start);
        TraceLine(line);
        if (last) break;
        // Steps over the separator: "a\r\n\r\nb" gives "#a", "#" and "#b", while a separator at
        // the very end adds no line.
        start = end + 2;
    }
}

void TraceMemory() {
    if (!traceOn) return;
    SysMemory memory;
    if (!SysMemoryStatus(memory)) return;
    constexpr uint64_t MB = 1048576;
    TraceBlock("Physical memory:\r\n  total: " + Grouped(memory.totalPhysical / MB) +
               " MB, free: " + Grouped(memory.freePhysical / MB) + " MB\r\nSwap memory:\r\n" +
               "  total: " + Grouped(memory.totalSwap / MB) +
               " MB, free: " + Grouped(memory.freeSwap / MB) + " MB");
}

void TraceDrive(const std::string& root) {
    if (!traceOn) return;
    uint32_t totalKb = 0, freeKb = 0;
    const bool known = DiskSpace(root, totalKb, freeKb);
    TraceBlock("Drive " + root + "(" + VolumeFileSystem(root) + ")");
    if (known)
        TraceBlock("  total: " + Grouped(totalKb / 1024) + " MB, free: " + Grouped(freeKb / 1024) +
                   " MB");
    else
        TraceBlock("  total: unknown, free: unknown");
}

void TraceErrorReport(char marker, int32_t area, int32_t code, const std::string& text) {
    if (!traceOn) return;
    // Marker !, area 3, code 5 and text x give !3:5;"x". The casts print a negative number as its
    // unsigned value, -1 as 4294967295.
    TraceLine(std::string(1, marker) + FormatNumber(static_cast<uint32_t>(area), 0) + ":" +
              FormatNumber(static_cast<uint32_t>(code), 0) + ";\"" + text + "\"");
    TraceLine("@;0");
    TraceMemory();
    TraceDrive("/");
}
