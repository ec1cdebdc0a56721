#include "framework/runtime/Trace.h"

#include "framework/runtime/Basic.h"
#include "framework/runtime/Errors.h"
#include "platform/SystemInfo.h"

#include <ctime>

namespace {

std::string traceFile = "/trace.txt";
bool traceOn = false;

std::string Digits(uint32_t value) {
    return FormatNumber(value, 0);
}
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

std::string SystemLine() {
    const SysOsVersion os = SysOsInfo();
    // The build table names releases by their build number; anything else is named after the
    // kernel that reports it.
    std::string name = TraceOsName(0, os.build);
    if (name == "N/A" && !os.family.empty()) name = os.family;
    return "OS: " + name + " v" + Digits(os.major) + "." + Digits(os.minor) + " - build " +
           Digits(os.build & 0xFFFF) + " - " + os.details.substr(0, 128);
}

std::string ProcessorLine() {
    return "CPU: " + TraceCpuName(SysCpuLevel()) +
           ", processors: " + Digits(static_cast<uint32_t>(SysCpuCount()));
}

} // namespace

std::string TraceOsName(int family, uint32_t build) {
    switch (build) {
    case 950:
        return "Windows 95";
    case 1057:
        return "Windows NT 3.51";
    case 1111:
        return "Windows 95 OSR-2.0";
    case 1212:
        return "Windows 95 OSR-2.1";
    case 1214:
        return "Windows 95 OSR-2.5";
    case 1381:
        return "Windows NT 4.0";
    case 1998:
        return "Windows 98";
    case 2195:
        return "Windows 2000";
    case 2222:
        return "Windows 98SE";
    case 2600:
        return "Windows XP";
    case 3000:
        return "Windows Me";
    case 3790:
        return "Windows Server 2003";
    case 3791:
        return "Windows Server 2003 MUI";
    default:
        break;
    }
    switch (family) {
    case 1:
        return "Windows 3.1 with Win32s";
    case 2:
        return "Windows 95 compatible";
    case 3:
        return "Windows NT compatible";
    default:
        return "N/A";
    }
}

std::string TraceCpuName(int level) {
    switch (level) {
    case 3:
        return "i386 compatible";
    case 4:
        return "i486 compatible";
    case 5:
        return "Pentium compatible";
    case 6:
        return "Pentium II compatible";
    case 7:
        return "Pentium III compatible";
    case 8:
        return "Pentium 4 compatible";
    default:
        return "N/A";
    }
}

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
    MonSetSuppressed(true);
    traceOn = false;
    int32_t id = NoValue;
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
    MonSetSuppressed(false);
}

void TraceLine(const std::string& text) {
    if (!traceOn) return;
    MonSetSuppressed(true);
    traceOn = false;
    const std::string keptName = CurrentFileName();
    int32_t id = NoValue;
    if (FileOpenText(id, traceFile, FileModeAppend) == 0) {
        FileWriteLine(id, text);
        // Closed even when the write failed, so a full disk does not pile up open files.
        FileCloseText(id);
    }
    SetCurrentFileName(keptName);
    traceOn = true;
    MonSetSuppressed(false);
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

void TraceErrorReport(char marker, int32_t area, int32_t code) {
    if (!traceOn) return;
    TraceLine(std::string(1, marker) + FormatNumber(static_cast<uint32_t>(area), 0) + ":" +
              FormatNumber(static_cast<uint32_t>(code), 0) + ";\"" + ErrorText(area, code) + "\"");
    TraceLine("@;0");
    TraceMemory();
    TraceDrive("/");
}
