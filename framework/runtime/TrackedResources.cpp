/*
 * Keeps two tables, one of heap blocks and one of open files, so that whatever is still registered
 * can be found and released later. Allocating and opening add entries at the end; a release moves
 * the last entry into the gap, so an index holds only until the next release, and lookups scan for
 * the block address or file id instead. Rollback works from a mark up to the end of a table, and
 * TrackedShutdown empties both and reports what was left. All of this state is global and
 * unlocked.
 */
#include "framework/runtime/TrackedResources.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/Trace.h"
#include "platform/SystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<QmemHandle> handles; // entries 0..size()-1 are live
int32_t highWater = 0;

// Owner variables whose blocks a rollback released while they still held the address. A later
// MemFree through such a variable must not release a block that a new allocation happened to
// receive at the same address. Bounded: the oldest records go first.
struct StaleOwner {
    void** owner;
    void* block;
};
std::vector<StaleOwner> staleOwners;
constexpr size_t StaleOwnerLimit = 4096;

struct QfileSlot {
    int32_t id;
    std::string name;
    FILE* file;
};
std::vector<QfileSlot> files;
// Counts up and is not handed out again after a close, so an old id finds no slot instead of
// another file.
int32_t nextFileId = 1;
std::string currentFileName;

int32_t FindByBlock(const void* block) {
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].block == block) return static_cast<int32_t>(i);
    return NoValue;
}

// Both must match: a second variable holding a copy of the address does not count as the owner, so
// MemAllocEx gives it a block of its own instead of resizing the shared one.
int32_t FindByBlockAndOwner(const void* block, void** owner) {
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].block == block && handles[i].owner == owner) return static_cast<int32_t>(i);
    return NoValue;
}

void ForgetStaleOwner(void** owner) {
    std::erase_if(staleOwners, [owner](const StaleOwner& s) { return s.owner == owner; });
}

bool IsStaleOwner(void** owner, const void* block) {
    for (const StaleOwner& s : staleOwners)
        if (s.owner == owner && s.block == block) return true;
    return false;
}

// With no label, number 0 and position 0, a plain block becomes "C:Handle #0:0". The text is fixed
// at that moment and does not follow the entry when a release moves it.
std::string BuildLabel(int kind, const std::string& label, uint32_t number, int32_t position) {
    std::string text = kind == MemKindText ? "S:" : "C:";
    if (!label.empty())
        text += label + ":" + FormatNumber(number, 100);
    else
        text += "Handle #" + FormatNumber(static_cast<uint32_t>(position), 0) + ":" +
                FormatNumber(number, 100);
    return text;
}

// Releases the entry at `position` (by its own block) and moves the last entry into its place.
void ReleaseEntry(int32_t position) {
    QmemHandle& entry = handles[static_cast<size_t>(position)];
    // Text buffers and plain blocks both come from malloc here; the label keeps the kind.
    std::free(entry.block);
    handles[static_cast<size_t>(position)] = std::move(handles.back());
    handles.pop_back();
}

int32_t FindFile(int32_t id) {
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].id == id) return static_cast<int32_t>(i);
    return NoValue;
}

} // namespace

int MemAllocEx(void*& owner, int32_t size, uint32_t number, const std::string& label, int kind) {
    int result = 0;
    // 5 % headroom, rounded to the nearest byte (halves to even), then up to a multiple of 4.
    const double grown = std::nearbyint(static_cast<double>(size) * 1.05);
    // 100 grows to 105 and becomes 108; 10 grows to 10.5, rounds to 10 and becomes 12. Zero and
    // negative sizes end at 0 or below and are refused.
    const int64_t padded = (static_cast<int64_t>(grown) + 3) / 4 * 4;
    if (padded <= 0 || padded > INT32_MAX) {
        result = MemInvalidRequest;
    } else {
        void** const ownerAddress = &owner;
        const int32_t found = FindByBlockAndOwner(owner, ownerAddress);
        // A text buffer gets a new block without its old contents; a plain block already
        // registered to this owner goes to realloc, which keeps them up to the smaller size.
        if (found == NoValue || kind == MemKindText) {
            void* block = std::malloc(static_cast<size_t>(padded));
            if (block == nullptr) {
                result = MemAllocFault;
            } else if (handles.size() >= static_cast<size_t>(MemTableSize)) {
                owner = block;
                result = MemFatal;
            } else if (found != NoValue) {
                // A text buffer asked for again: the entry moves to the fresh buffer and the
                // old one is released rather than leaked.
                QmemHandle& entry = handles[static_cast<size_t>(found)];
                std::free(entry.block);
                entry.block = block;
                entry.size = static_cast<int32_t>(padded);
                entry.label = BuildLabel(kind, label, number, found);
                owner = block;
            } else {
                owner = block;
                // The variable owns a live block again; an old record with the same address would
                // make MemFree ignore it.
                ForgetStaleOwner(ownerAddress);
                const auto position = static_cast<int32_t>(handles.size());
                handles.push_back({block, ownerAddress, static_cast<int32_t>(padded),
                                   BuildLabel(kind, label, number, position)});
                highWater = std::max(highWater, static_cast<int32_t>(handles.size()));
            }
        } else {
            QmemHandle& entry = handles[static_cast<size_t>(found)];
            void* block = std::realloc(entry.block, static_cast<size_t>(padded));
            if (block == nullptr) {
                result = MemReallocFault;
            } else {
                entry.block = block;
                entry.size = static_cast<int32_t>(padded);
                entry.label = BuildLabel(kind, label, number, found);
                owner = block;
            }
        }
    }
    GuardFail(AreaMemory, result);
    return result;
}

// Looks up by address alone, so a variable other than the registered owner can also release the
// block. Only the variable passed in is set to null; other copies keep the old address. Null and
// unregistered pointers are ignored and still give 0.
int MemFree(void*& owner) {
    if (owner == nullptr) return 0;
    if (IsStaleOwner(&owner, owner)) return 0; // released by a rollback; the address is not ours
    const int32_t found = FindByBlock(owner);
    if (found == NoValue) return 0;
    ReleaseEntry(found);
    owner = nullptr;
    return 0;
}

bool MemIsTracked(const void* value) {
    return value != nullptr && FindByBlock(value) != NoValue;
}

void MemSwap(void*& a, void*& b) {
    GuardedRun([&] {
        const int32_t ia = FindByBlock(a);
        const int32_t ib = FindByBlock(b);
        if (ia == NoValue || ib == NoValue) GuardFail(AreaMemory, MemManagerFault);
        if (ia == NoValue || ib == NoValue) return;
        QmemHandle& ea = handles[static_cast<size_t>(ia)];
        QmemHandle& eb = handles[static_cast<size_t>(ib)];
        std::swap(ea.block, eb.block);
        std::swap(ea.size, eb.size);
    });
}

int32_t MemCount() {
    return static_cast<int32_t>(handles.size());
}
int32_t MemHighWater() {
    return highWater;
}

void MemReleaseFrom(int32_t mark) {
    // Top down, so each entry released is the last one and none is moved while the loop runs. A
    // mark of 0 or less releases everything; a mark at or above the count releases nothing.
    for (int32_t i = MemCount() - 1; i >= std::max(mark, 0); --i) {
        const QmemHandle& entry = handles[static_cast<size_t>(i)];
        if (staleOwners.size() >= StaleOwnerLimit) staleOwners.erase(staleOwners.begin());
        // Noted before the release, which drops the entry this reference points to. The owner
        // variable is neither read nor cleared here, so it may already be out of scope.
        staleOwners.push_back({entry.owner, entry.block});
        ReleaseEntry(i);
    }
}

// The pointer goes into the table itself: a later allocation or release may move or remove the
// entry, so it must not be kept.
const QmemHandle* MemFind(const void* block) {
    const int32_t found = FindByBlock(block);
    return found == NoValue ? nullptr : &handles[static_cast<size_t>(found)];
}

int FileOpenText(int32_t& id, const std::string& name, int mode) {
    int result = 0;
    currentFileName = name;
    FILE* file = nullptr;
    if (files.size() >= static_cast<size_t>(FileTableSize)) {
        result = FileFatal;
    } else {
        // The full name is opened; only the recorded slot name is limited to 255 characters.
        if (HasFlag(mode, FileModeCreate)) {
            // Create is tested first, so a mode with both flags empties an existing file. Binary
            // mode leaves the CR LF of FileWriteLine as written.
            file = std::fopen(name.c_str(), "wb");
            result = file ? 0 : FileCannotCreate;
        } else if (HasFlag(mode, FileModeAppend)) {
            file = std::fopen(name.c_str(), "ab");
            result = file ? 0 : FileCannotAppend;
        } else {
            file = std::fopen(name.c_str(), "rb");
            result = file ? 0 : FileCannotOpen;
        }
    }
    if (result == 0) {
        id = nextFileId++;
        files.push_back({id, name.substr(0, 255), file});
    } else {
        id = NoValue;
    }
    GuardFail(AreaFile, result);
    return result;
}

int FileWriteLine(int32_t id, const std::string& text) {
    int result = 0;
    const int32_t slot = FindFile(id);
    if (slot != NoValue) {
        FILE* file = files[static_cast<size_t>(slot)].file;
        const std::string line = text + "\r\n";
        // The flush passes the line to the system now, so a write error surfaces here rather than
        // at the close. An unknown id writes nothing and returns 0.
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fflush(file) != 0)
            result = FileCannotWrite;
    }
    GuardFail(AreaFile, result);
    return result;
}

void FileCloseText(int32_t id) {
    const int32_t slot = FindFile(id);
    if (slot == NoValue) return;
    // A failed fclose still ends the stream, so the slot goes either way; keeping it would lead to
    // a second close.
    if (std::fclose(files[static_cast<size_t>(slot)].file) != 0)
        GuardWarn(AreaFile, FileCannotClose);
    files[static_cast<size_t>(slot)] = std::move(files.back());
    files.pop_back();
}

int32_t FileCount() {
    return static_cast<int32_t>(files.size());
}

void FileReleaseFrom(int32_t mark) {
    for (int32_t i = FileCount() - 1; i >= std::max(mark, 0); --i)
        FileCloseText(files[static_cast<size_t>(i)].id);
}

int FileDelete(const std::string& name) {
    currentFileName = name;
    int result = 0;
    struct stat info {};
    // A name that lstat cannot reach, such as an absent file, gives 0. lstat looks at a symbolic
    // link itself, as unlink does, so a dangling link is removed too.
    if (lstat(name.c_str(), &info) == 0 && unlink(name.c_str()) != 0) result = FileCannotDelete;
    GuardFail(AreaFile, result);
    return result;
}

const std::string& CurrentFileName() {
    return currentFileName;
}
void SetCurrentFileName(const std::string& name) {
    currentFileName = name;
}

void MemFill(void* dst, int32_t count, uint8_t value) {
    if (count > 0) std::memset(dst, value, static_cast<size_t>(count));
}

void MemSwapBytes(void* a, void* b, int32_t count) {
    auto* pa = static_cast<uint8_t*>(a);
    auto* pb = static_cast<uint8_t*>(b);
    for (int32_t i = 0; i < count; ++i)
        std::swap(pa[i], pb[i]);
}

// 1234567 with code 100 gives "1,234,567", 1234 with 106 gives " 1,234" (the comma counts towards
// the width), and 42 with 205 gives "00042".
std::string FormatNumber(uint32_t value, int widthCode) {
    const std::string plain = std::to_string(value);
    char pad = ' ';
    int width = widthCode;
    std::string digits;
    if (widthCode >= 200) {
        pad = '0';
        width = widthCode - 200;
        digits = plain;
    } else if (widthCode >= 100) {
        width = widthCode - 100;
        // Groups of three from the right: a separator goes before every digit whose distance
        // from the end is a positive multiple of three.
        for (size_t i = 0; i < plain.size(); ++i) {
            if (i > 0 && (plain.size() - i) % 3 == 0) digits.push_back(',');
            digits.push_back(plain[i]);
        }
    } else {
        digits = plain;
    }
    const size_t length = digits.size();
    return width > static_cast<int>(length)
               ? std::string(static_cast<size_t>(width) - length, pad) + digits
               : digits;
}

int32_t LimitInt(int32_t value, int32_t low, int32_t high) {
    int32_t result = value > high ? high : value;
    return result < low ? low : result;
}

bool HasFlag(int32_t a, int32_t b) {
    // One shared bit is enough, not all of b: 12 and 8 give true, 4 and 8 give false.
    return (a & b) != 0;
}

bool DiskSpace(const std::string& root, uint32_t& totalKb, uint32_t& freeKb) {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    if (!SysDiskSpace(root, totalBytes, freeBytes)) return false;
    totalKb = static_cast<uint32_t>(totalBytes / 1024);
    freeKb = static_cast<uint32_t>(freeBytes / 1024);
    return true;
}

std::string VolumeFileSystem(const std::string& root) {
    return SysFileSystemName(root);
}

void TrackedShutdown() {
    std::string text;
    if (MemCount() > 0) {
        text += "Max. allocated memory handles: " +
                FormatNumber(static_cast<uint32_t>(highWater), 100) + "\r\n";
        text += "Memory handles not freed:\r\n";
        for (int32_t i = MemCount() - 1; i >= 0; --i) {
            const QmemHandle& entry = handles[static_cast<size_t>(i)];
            text += "  " + entry.label + ":" +
                    FormatNumber(static_cast<uint32_t>(entry.size), 100) + " bytes\r\n";
            ReleaseEntry(i);
        }
    }
    if (FileCount() > 0) {
        text +=
            "Files not closed: " + FormatNumber(static_cast<uint32_t>(FileCount()), 100) + "\r\n";
        for (int32_t i = FileCount() - 1; i >= 0; --i) {
            text += "  " + files[static_cast<size_t>(i)].name + "\r\n";
            FileCloseText(files[static_cast<size_t>(i)].id);
        }
    }
    // Written after both tables are emptied, so the trace's own open finds a free slot and is not
    // listed as a leak. With the trace off nothing is written, yet everything is released.
    if (!text.empty()) TraceBlock(text);
    staleOwners.clear();
    currentFileName.clear();
}
