#include "framework/runtime/Errors.h"

#include "framework/runtime/Basic.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/runtime/Trace.h"

#include <array>
#include <cstdlib>

namespace {

struct QmonLevel {
    int32_t memoryMark;
    int32_t fileMark;
    bool handled;
    int32_t area;
    int32_t code;
};

// Levels are numbered 1..MonMaxDepth; slot 0 is unused.
std::array<QmonLevel, MonMaxDepth + 1> levels{};
int32_t depth = 0;
int32_t catchCounter = 0;
bool paused = false;
bool suppressed = false;
int32_t lastArea = 0;
int32_t lastCode = 0;
std::string lastMessage;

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

const char* AudioText(int32_t code) {
    switch (code) {
    case 1:
        return "Audio conversion error.";
    case 2:
        return "Audio conversion error (ACM).";
    case 3:
        return "Audio conversion error (WAVE).";
    case 4:
        return "Invalid audio format.";
    default:
        return "General audio handling fault.";
    }
}

const char* AviText(int32_t code) {
    switch (code) {
    case 1:
        return "Cannot read from AVI file.";
    case 2:
        return "Cannot write to AVI file.";
    case 3:
        return "Cannot read audio data from AVI file.";
    case 4:
        return "Cannot write audio data to AVI file.";
    case 5:
        return "Cannot open AVI file.";
    case 6:
        return "Cannot create AVI file.";
    case 7:
        return "Cannot initialize AVI codec.";
    case 8:
        return "AVI audio stream not valid (decompressor not found?), ignoring audio";
    default:
        return "General AVI handling fault.";
    }
}

const char* MovieText(int32_t code) {
    switch (code) {
    case 1:
        return "Invalid movie format.";
    case 2:
        return "Cannot write to movie file.";
    case 3:
        return "Cannot decompress movie image data.";
    case 4:
        return "Cannot compress movie image data.";
    case 5:
        return "Movie format not supported.";
    case 6:
        return "Cannot open movie file.";
    case 7:
        return "End of movie reached.";
    case 8:
        return "Cannot create movie file.";
    default:
        return "General \"MVI\" handling fault.";
    }
}

const char* WavText(int32_t code) {
    switch (code) {
    case 1:
        return "Cannot open WAV file.";
    case 2:
        return "Cannot create WAV file.";
    case 3:
        return "Cannot read from WAV file.";
    case 4:
        return "Cannot write to WAV file.";
    case 5:
        return "Cannot seek in WAV file.";
    default:
        return "general \"WAV\" handling fault.";
    }
}

QmonLevel& Current() {
    return levels[static_cast<size_t>(depth)];
}

} // namespace

std::string ErrorText(int32_t area, int32_t code) {
    if (area == 0 || code == 0) return "No errors.";
    switch (area) {
    case 1:
    case 2:
    case 3:
        return lastMessage;
    case 4:
        return GeneralText(code);
    case 5:
        return MemoryText(code);
    case 6:
        return FileText(code);
    case 7:
        return ImageText(code);
    case 8:
        return AudioText(code);
    case 9:
        return AviText(code);
    case 10:
        return "AVI subsystem malfunction: " + Digits(code);
    case 11:
        return "Video For Windows malfunction: " + Digits(code);
    case 12:
    case 14:
        return MovieText(code);
    case 13:
        return WavText(code);
    case 15:
        return code == 1 ? "End of HAV movie reached." : "General \"HAV\" handling fault.";
    case 16:
        return code == 1 ? "UNI protocol fault." : "General \"UNI\" handling fault.";
    case 17:
        return code == 1 ? "End of FLIC movie reached." : "General \"FLIC\" handling fault.";
    case 19:
        return "Fatal error in Audio Compression Manager: " + Digits(code);
    case 20:
        return "Fatal error in Win-MM: " + Digits(code);
    default:
        return "Undefined error: " + Digits(area) + ":" + Digits(code);
    }
}

void MonEnter() {
    if (paused) return;
    if (depth >= MonMaxDepth) {
        FatalBox("Fatal error: internal monitoring overflow.");
        std::exit(EXIT_FAILURE); // atexit shutdown steps still run
    }
    levels[static_cast<size_t>(depth) + 1] = {MemCount(), FileCount(), false, 0, 0};
    if (depth == 0) catchCounter = 0;
    ++depth;
    if (!suppressed) {
        lastArea = 0;
        lastCode = 0;
    }
}

void MonSetError(int32_t area, int32_t code) {
    if (suppressed) return;
    suppressed = true;
    if (area != 0 && code != 0) {
        lastArea = area;
        lastCode = code;
        TraceErrorReport('!', area, code);
    }
    suppressed = false;
    if (!paused && depth > 0 && area != 0 && code != 0 && !Current().handled) {
        Current().area = area;
        Current().code = code;
        MonRollback();
        Current().handled = true;
        throw EMon(ErrorText(area, code));
    }
}

void MonCatch() {
    if (paused) return;
    ++catchCounter;
    if (depth < 1 || lastArea != 0 || lastCode != 0 || Current().handled) return;
    MonRollback();
    lastArea = 3;
    lastCode = MonUnexpectedCode;
    lastMessage = ExceptionText();
    Current().area = 3;
    Current().code = MonUnexpectedCode;
    Current().handled = true;
    TraceErrorReport('!', 3, MonUnexpectedCode);
}

void MonAbort() {
    if (!paused && depth > 0 && !Current().handled) Current().handled = true;
    throw EMon(std::string());
}

void MonLeave() {
    if (paused || depth == 0) return;
    if (catchCounter > 1) {
        // Levels above this one were left by an exception without their own MonLeave.
        const int32_t k = std::max(depth - catchCounter + 1, 1);
        levels[static_cast<size_t>(k)].area = Current().area;
        levels[static_cast<size_t>(k)].code = Current().code;
        depth = k;
    }
    if (Current().area != 0 && Current().code != 0) MonRollback();
    const QmonLevel left = Current();
    --depth;
    catchCounter = 0;
    lastArea = left.area;
    lastCode = left.code;
    if (depth > 0) {
        Current().area = left.area;
        Current().code = left.code;
        Current().handled = left.handled;
    }
    if (left.area != 0 && left.code != 0 && left.handled)
        throw EMon(ErrorText(left.area, left.code));
}

void MonRollback() {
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

void MonWarn(int32_t area, int32_t code) {
    if (area != 0 && code != 0) TraceErrorReport('?', area, code);
}

int32_t MonDepth() {
    return depth;
}
int32_t MonLastArea() {
    return lastArea;
}
int32_t MonLastCode() {
    return lastCode;
}
void MonSetSuppressed(bool on) {
    suppressed = on;
}

void ErrorsShutdown() {
    if (depth > 0) TraceBlock("Monitoring failure: " + Digits(depth) + " hanging processes.");
    lastMessage.clear();
}
