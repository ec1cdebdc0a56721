// Errors: error pairs (area, code) with fixed texts, and the guarded-operation monitor.
//
// Areas and codes are always named by the enums below, never by their numbers; the numbers
// show only in the trace's error reports. Only the areas listed here are raised; any other
// pair reads as "Undefined error: area:code".
//
// A guarded operation has one fixed shape, provided by GuardedRun:
//   GuardEnter(); try { work } catch (...) { GuardCatch(); } GuardLeave();
// A failure inside the work (GuardFail, or any exception) rolls back the tracked memory
// and files registered since GuardEnter, writes one error report to the trace and leaves the
// outermost guarded operation as an GuardError whose message is the innermost failure's text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The one exception type of the framework; it carries only its message.
class GuardError : public std::runtime_error {
  public:
    explicit GuardError(const std::string& message) : std::runtime_error(message) {}
};

constexpr int32_t GuardMaxDepth = 256;

// Areas shared by all framework code.
enum ErrorArea : int32_t {
    AreaNone = 0,
    // An exception the framework did not raise itself, always with GuardUnexpectedCode. Its text
    // is the exception's description, carried by the failed level and the GuardError, not kept
    // here.
    AreaUnexpected = 3,
    AreaGeneral = 4,
    AreaMemory = 5,
    AreaFile = 6,
    AreaImage = 7,
};

// The codes of each area, as raised; ErrorText gives each its fixed text.
constexpr int32_t GuardUnexpectedCode = INT32_MAX; // the one code of AreaUnexpected
enum GeneralCode : int32_t { GenOutOfRange = 1, GenNotSupported = 2, GenInvalidType = 3 };
enum MemoryCode : int32_t {
    MemAllocFault = 1,
    MemManagerFault = 2,
    MemReallocFault = 3,
    MemFreeFault = 4,
    MemInvalidRequest = 5,
    MemFatal = 6,
};
enum FileCode : int32_t {
    FileCannotOpen = 1,
    FileCannotCreate = 2,
    FileCannotRead = 3,
    FileCannotWrite = 4,
    FileCannotSeek = 5,
    FileCannotDelete = 6,
    FileCannotAppend = 7,
    FileCannotClose = 8,
    FileNotExist = 9,
    FileRenameFailed = 10,
    FileFatal = 11,
};
enum ImageCode : int32_t {
    ImgFormatNotSupported = 1,
    ImgInvalidFormat = 2,
    ImgCannotDecompress = 3,
    ImgHeaderInvalid = 4,
    ImgCannotCompress = 5,
    ImgCannotInitialize = 6,
    ImgCannotInitCompression = 7,
    ImgCannotOpenFile = 8,
    ImgDataCorrupted = 9,
    ImgCannotRealizePalette = 10,
    ImgCannotCreateFile = 11,
};

// The fixed text of a pair; "No errors." when either number is 0. AreaUnexpected gives only
// "Unexpected exception.": the description of the exception travels in the GuardError.
std::string ErrorText(int32_t area, int32_t code);

void GuardEnter();
void GuardCatch(); // call only inside a catch handler
void GuardLeave();
[[noreturn]] void GuardAbort();
void GuardFail(int32_t area, int32_t code);
void GuardWarn(int32_t area, int32_t code);
void GuardRollback();

template <class Work> void GuardedRun(Work&& work) {
    GuardEnter();
    try {
        work();
    } catch (...) {
        GuardCatch();
    }
    GuardLeave();
}

// Monitor state, for the trace writer and for tests.
int32_t GuardDepth();
int32_t GuardLastArea();
int32_t GuardLastCode();
void GuardSetSuppressed(bool on);

// Writes the "Monitoring failure" block when guarded operations are still open.
void ErrorsShutdown();
