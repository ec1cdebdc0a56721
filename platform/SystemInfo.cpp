/*
 * Queries the running system afresh on each call and keeps nothing between calls, so the functions
 * need no set-up and no order. What cannot be found shows in the result instead of a reason: an
 * empty string, a processor count of 1, or false with the caller's variables left as they were.
 * SysOsInfo relies on SysOsReleaseName, which relies on Unquote; the others stand alone.
 */
#include "platform/SystemInfo.h"

#include <fstream>
#include <mntent.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// An os-release value: shell-style quotes removed, with their backslash escapes.
std::string Unquote(const std::string& value) {
    if (value.size() < 2 || (value[0] != '"' && value[0] != '\'') || value.back() != value[0])
        return value;
    std::string text;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // Only inside double quotes does a backslash escape: "a\"b" becomes a"b. One right before
        // the closing quote has nothing left to escape and is kept.
        if (value[0] == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

} // namespace

std::string SysOsReleaseName(const std::string& path) {
    std::ifstream file(path);
    std::string line, pretty, name;
    while (std::getline(file, line)) {
        // The match is anchored at the start of the line, so VERSION_CODENAME= is not taken for
        // NAME=. A key given twice keeps its last value.
        if (line.rfind("PRETTY_NAME=", 0) == 0) pretty = Unquote(line.substr(12));
        if (line.rfind("NAME=", 0) == 0) name = Unquote(line.substr(5));
    }
    return pretty.empty() ? name : pretty;
}

SysOsVersion SysOsInfo() {
    SysOsVersion version;
    // Distributions keep the file in /etc, or only in /usr/lib where /etc has none.
    version.distribution = SysOsReleaseName("/etc/os-release");
    if (version.distribution.empty())
        version.distribution = SysOsReleaseName("/usr/lib/os-release");
    utsname names{};
    if (uname(&names) != 0) return version;
    version.family = names.sysname;
    version.release = names.release;
    version.details = names.version;
    unsigned major = 0, minor = 0, patch = 0;
    // "6.1.0-28-amd64" gives 6, 1 and 0. Two numbers are enough and leave build at 0; with fewer,
    // all three stay 0.
    if (std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch) >= 2) {
        version.major = major;
        version.minor = minor;
        version.build = patch;
    }
    return version;
}

std::string SysCpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        const auto colon = line.find(':');
        if (line.rfind("model name", 0) != 0 || colon == std::string::npos) continue;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return std::string();
}

int SysCpuCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

bool SysMemoryStatus(SysMemory& memory) {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return false;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    memory.totalPhysical = info.totalram * unit;
    memory.freePhysical = (info.freeram + info.bufferram) * unit;
    memory.totalSwap = info.totalswap * unit;
    memory.freeSwap = info.freeswap * unit;
    // MemAvailable counts reclaimable cache too, which is what "available" means to a user.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unitText;
    while (meminfo >> key >> kb >> unitText) {
        // "MemAvailable: 2000 kB" gives 2048000 bytes and replaces the sum above, which stands
        // when the key is not found.
        if (key == "MemAvailable:") memory.freePhysical = kb * 1024;
    }
    return true;
}

bool SysDiskSpace(const std::string& path, uint64_t& totalBytes, uint64_t& freeBytes) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return false;
    // Both counts are in units of f_frsize, and f_bavail leaves out the blocks reserved for root.
    totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

std::string SysFileSystemName(const std::string& path) {
    FILE* table = setmntent("/proc/self/mounts", "r");
    if (table == nullptr) return std::string();
    std::string best, bestType;
    while (mntent* entry = getmntent(table)) {
        const std::string dir = entry->mnt_dir;
        // The prefix must end at a path boundary: "/home" holds "/home/x" but not "/homework".
        const bool inside = path.rfind(dir, 0) == 0 &&
                            (dir == "/" || path.size() == dir.size() || path[dir.size()] == '/');
        // At equal length the later entry wins, since a mount over the same folder hides the
        // earlier one.
        if (inside && dir.size() >= best.size()) {
            best = dir;
            bestType = entry->mnt_type;
        }
    }
    endmntent(table);
    return bestType;
}
