#include "framework/runtime/Errors.h"

#include "framework/runtime/ErrorBox.h"
#include "framework/runtime/Trace.h"
#include "framework/runtime/TrackedResources.h"

#include <array>
#include <cstdlib>

namespace {

struct QmonLevel {
    int32_t memoryMark;
    int32_t fileMark;
    bool handled;
    int32_t area;
    int32_t code;
    std::string unexpected; // description of the exception behind an AreaUnexpected failure
};

// Levels are numbered 1..GuardMaxDepth; slot 0 is unused.
std::array<QmonLevel, GuardMaxDepth + 1> levels{};
int32_t depth = 0;
int32_t catchCounter = 0;
bool paused = false;
bool suppressed = false;
int32_t lastArea = 0;
int32_t lastCode = 0;

std::string Digits(int32_t value) {
    return FormatNumber(static_cast<uint32_t>(value), 0);
}

const char* GeneralText(int32_t code) {
    switch (code) {
    case GenOutOfRange:
        return "Out of range.";
    case GenNotSupported:
        return "Not supported.";
    case GenInvalidType:
        return "Invalid variable type.";
    default:
        return "General \"GEN\" error.";
    }
}

const char* MemoryText(int32_t code) {
    switch (code) {
    case MemAllocFault:
        return "Memory allocation fault.";
    case MemManagerFault:
        return "Memory manager fault.";
    case MemReallocFault:
        return "Memory reallocation fault.";
    case MemFreeFault:
        return "Memory could not be deallocated.";
    case MemInvalidRequest:
        return "Invalid memory request.";
    case MemFatal:
        return "Fatal memory manager error.";
    default:
        return "General memory fault.";
    }
}

std::string FileText(int32_t code) {
    switch (code) {
    case FileCannotOpen:
        return "Cannot open file: " + CurrentFileName();
    case FileCannotCreate:
        return "Cannot create file: " + CurrentFileName();
    case FileCannotRead:
        return "Cannot read from file.";
    case FileCannotWrite:
        return "Cannot write to file.";
    case FileCannotSeek:
        return "Cannot seek in file.";
    case FileCannotDelete:
        return "Cannot delete file: " + CurrentFileName();
    case FileCannotAppend:
        return "Cannot append to file: " + CurrentFileName();
    case FileCannotClose:
        return "Cannot close file.";
    case FileNotExist:
        return "File not exist.";
    case FileRenameFailed:
        return "File name change failed.";
    case FileFatal:
        return "Fatal file manager fault.";
    default:
        return "General file handling fault.";
    }
}

const char* ImageText(int32_t code) {
    switch (code) {
    case ImgFormatNotSupported:
        return "Image format not supported.";
    case ImgInvalidFormat:
        return "Invalid image format.";
    case ImgCannotDecompress:
        return "Cannot decompress image data.";
    case ImgHeaderInvalid:
        return "Image header invalid.";
    case ImgCannotCompress:
        return "Cannot compress image data.";
    case ImgCannotInitialize:
        return "Cannot initialize image function.";
    case ImgCannotInitCompression:
        return "Cannot initialize image compression data.";
    case ImgCannotOpenFile:
        return "Cannot open image file.";
    case ImgDataCorrupted:
        return "Image data corrupted.";
    case ImgCannotRealizePalette:
        return "Cannot realize palette.";
    case ImgCannotCreateFile:
        return "Cannot create image file.";
    default:
        return "General image handling fault.";
    }
}

QmonLevel& Current() {
    return levels[static_cast<size_t>(depth)];
}

// The message of the GuardError that leaves a failed level.
std::string FailureText(const QmonLevel& level) {
    return level.area == AreaUnexpected ? level.unexpected : ErrorText(level.area, level.code);
}

void Report(char marker, int32_t area, int32_t code) {
    TraceErrorReport(marker, area, code, ErrorText(area, code));
}

} // namespace

std::string ErrorText(int32_t area, int32_t code) {
    if (area == AreaNone || code == 0) return "No errors.";
    switch (area) {
    case AreaUnexpected:
        return "Unexpected exception.";
    case AreaGeneral:
        return GeneralText(code);
    case AreaMemory:
        return MemoryText(code);
    case AreaFile:
        return FileText(code);
    case AreaImage:
        return ImageText(code);
    default:
        return "Undefined error: " + Digits(area) + ":" + Digits(code);
    }
}

void GuardEnter() {
    if (paused) return;
    if (depth >= GuardMaxDepth) {
        FatalBox("Fatal error: internal monitoring overflow.");
        std::exit(EXIT_FAILURE); // atexit shutdown steps still run
    }
    levels[static_cast<size_t>(depth) + 1] = {MemCount(), FileCount(), false, AreaNone, 0, {}};
    if (depth == 0) catchCounter = 0;
    ++depth;
    if (!suppressed) {
        lastArea = AreaNone;
        lastCode = 0;
    }
}

void GuardFail(int32_t area, int32_t code) {
    if (suppressed) return;
    suppressed = true;
    if (area != AreaNone && code != 0) {
        lastArea = area;
        lastCode = code;
        Report('!', area, code);
    }
    suppressed = false;
    if (!paused && depth > 0 && area != AreaNone && code != 0 && !Current().handled) {
        Current().area = area;
        Current().code = code;
        GuardRollback();
        Current().handled = true;
        throw GuardError(ErrorText(area, code));
    }
}

void GuardCatch() {
    if (paused) return;
    ++catchCounter;
    if (depth < 1 || lastArea != AreaNone || lastCode != 0 || Current().handled) return;
    GuardRollback();
    lastArea = AreaUnexpected;
    lastCode = GuardUnexpectedCode;
    Current().area = AreaUnexpected;
    Current().code = GuardUnexpectedCode;
    Current().unexpected = ExceptionText();
    Current().handled = true;
    TraceErrorReport('!', AreaUnexpected, GuardUnexpectedCode, Current().unexpected);
}

void GuardAbort() {
    if (!paused && depth > 0 && !Current().handled) Current().handled = true;
    throw GuardError(std::string());
}

void GuardLeave() {
    if (paused || depth == 0) return;
    if (catchCounter > 1) {
        // Levels above this one were left by an exception without their own GuardLeave.
        const int32_t k = std::max(depth - catchCounter + 1, 1);
        levels[static_cast<size_t>(k)].area = Current().area;
        levels[static_cast<size_t>(k)].code = Current().code;
        levels[static_cast<size_t>(k)].unexpected = Current().unexpected;
        depth = k;
    }
    if (Current().area != AreaNone && Current().code != 0) GuardRollback();
    const QmonLevel left = Current();
    --depth;
    catchCounter = 0;
    lastArea = left.area;
    lastCode = left.code;
    if (depth > 0) {
        Current().area = left.area;
        Current().code = left.code;
        Current().unexpected = left.unexpected;
        Current().handled = left.handled;
    }
    if (left.area != AreaNone && left.code != 0 && left.handled)
        throw GuardError(FailureText(left));
}

void GuardRollback() {
    if (paused || depth == 0) return;
    const bool wasSuppressed = suppressed;
    paused = true;
    suppressed = true;
    try {
        MemReleaseFrom(Current().memoryMark);
        FileReleaseFrom(Current().fileMark);
    } catch (...) {
        // A failed release ends the rollback; what is left shows in the leak report.
    }
    suppressed = wasSuppressed;
    paused = false;
}

void GuardWarn(int32_t area, int32_t code) {
    if (area != AreaNone && code != 0) Report('?', area, code);
}

int32_t GuardDepth() {
    return depth;
}
int32_t GuardLastArea() {
    return lastArea;
}
int32_t GuardLastCode() {
    return lastCode;
}
void GuardSetSuppressed(bool on) {
    suppressed = on;
}

void ErrorsShutdown() {
    if (depth > 0) TraceBlock("Monitoring failure: " + Digits(depth) + " hanging processes.");
}
