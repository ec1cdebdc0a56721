#include "platform/SystemInfo.h"

#include <fstream>
#include <mntent.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

SysOsVersion SysOsInfo() {
    SysOsVersion version;
    utsname names{};
    if (uname(&names) != 0) return version;
    version.family = names.sysname;
    version.details = names.version;
    unsigned major = 0, minor = 0, patch = 0;
    if (std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch) >= 2) {
        version.major = major;
        version.minor = minor;
        version.build = patch;
    }
    return version;
}

int SysCpuLevel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("cpu family", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) return std::atoi(line.c_str() + colon + 1);
        }
    }
    return 0;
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
        if (key == "MemAvailable:") memory.freePhysical = kb * 1024;
    }
    return true;
}

bool SysDiskSpace(const std::string& path, uint64_t& totalBytes, uint64_t& freeBytes) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) return false;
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
        const bool inside = path.rfind(dir, 0) == 0 &&
                            (dir == "/" || path.size() == dir.size() || path[dir.size()] == '/');
        if (inside && dir.size() >= best.size()) {
            best = dir;
            bestType = entry->mnt_type;
        }
    }
    endmntent(table);
    return bestType;
}
