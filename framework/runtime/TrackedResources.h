// TrackedResources: tracked memory, tracked text files and small byte/number helpers.
//
// Every heap block the framework allocates is registered in a handle table together with
// the address of the owner's variable, its padded size and a label. A guarded operation
// (Errors.h) records MemCount()/FileCount() when it begins and its rollback releases
// everything registered above those marks. At program end TrackedShutdown() writes the leak
// report of whatever is still registered to the trace and releases it.
//
//   uint8_t* buf = nullptr;
//   MemAlloc(buf, 100);      // 108 bytes registered, labelled "C:Handle #0:0"
//   MemFree(buf);            // released, buf == nullptr
//
// Result codes: 0 success; memory codes (MemoryCode) go to GuardFail(AreaMemory, code), file
// codes (FileCode) to GuardFail(AreaFile, code), so inside a guarded operation a failure ends
// it with an GuardError.
#pragma once

#include <cstdint>
#include <string>

// Marks "no index" or "unknown position"; never a valid identifier.
constexpr int32_t NoValue = int32_t(0xAF100D7Cu);

constexpr int32_t MemTableSize = 10240;
constexpr int32_t FileTableSize = 64;

// One entry of the handle table.
struct QmemHandle {
    void* block;
    void** owner;
    int32_t size; // padded bytes actually allocated
    std::string label;
};

enum MemKind { MemKindPlain = 0, MemKindText = 1 };

int MemAllocEx(void*& owner, int32_t size, uint32_t number, const std::string& label, int kind);
int MemFree(void*& owner);
bool MemIsTracked(const void* value);
void MemSwap(void*& a, void*& b);
int32_t MemCount();
int32_t MemHighWater();
void MemReleaseFrom(int32_t mark);
// The live entry whose block is `block`, or nullptr.
const QmemHandle* MemFind(const void* block);

// Typed owner variables: the table records the variable's own address.
template <class T>
int MemAllocEx(T*& owner, int32_t size, uint32_t number, const std::string& label, int kind) {
    return MemAllocEx(reinterpret_cast<void*&>(owner), size, number, label, kind);
}
template <class T> int MemAlloc(T*& owner, int32_t size) {
    return MemAllocEx(reinterpret_cast<void*&>(owner), size, 0, std::string(), MemKindPlain);
}
template <class T> int MemFree(T*& owner) {
    return MemFree(reinterpret_cast<void*&>(owner));
}
template <class T> void MemSwap(T*& a, T*& b) {
    MemSwap(reinterpret_cast<void*&>(a), reinterpret_cast<void*&>(b));
}

// Tracked text files. Lines end with carriage return and line feed.
enum FileMode { FileModeRead = 0, FileModeCreate = 4, FileModeAppend = 8 };
int FileOpenText(int32_t& id, const std::string& name, int mode);
int FileWriteLine(int32_t id, const std::string& text);
void FileCloseText(int32_t id);
int32_t FileCount();
void FileReleaseFrom(int32_t mark);
int FileDelete(const std::string& name);
// The name given to the latest FileOpenText or FileDelete; file error texts end with it.
const std::string& CurrentFileName();
void SetCurrentFileName(const std::string& name);

// Byte helpers; a count <= 0 does nothing.
void MemFill(void* dst, int32_t count, uint8_t value);
void MemSwapBytes(void* a, void* b, int32_t count);

// Decimal text of `value`. widthCode < 100: pad with blanks to widthCode; 100..199: groups
// of three separated by "," padded with blanks to widthCode-100; >= 200: pad with "0" to
// widthCode-200. Never cut.
std::string FormatNumber(uint32_t value, int widthCode);
int32_t LimitInt(int32_t value, int32_t low, int32_t high);
bool HasFlag(int32_t a, int32_t b);
// Total and free kilobytes of the volume holding `root` (low 32 bits). False when unknown.
bool DiskSpace(const std::string& root, uint32_t& totalKb, uint32_t& freeKb);
// File-system type name of the volume holding `root`, empty when unknown.
std::string VolumeFileSystem(const std::string& root);

// Leak report to the trace, then release of everything still registered.
void TrackedShutdown();
