// SystemInfo: the machine figures the trace reports (operating system, processor, memory,
// disk), read from os-release, uname, /proc/cpuinfo, sysinfo, statvfs and the mount table.
#pragma once

#include <cstdint>
#include <string>

struct SysOsVersion {
    std::string distribution; // os-release's PRETTY_NAME, e.g. "Debian GNU/Linux 12 (bookworm)"
    std::string family;       // kernel name, e.g. "Linux"
    uint32_t major = 0;       // kernel release numbers: major.minor.patch
    uint32_t minor = 0;
    uint32_t build = 0;  // patch level
    std::string release; // kernel release, e.g. "6.1.0-28-amd64"
    std::string details; // kernel version string
};

SysOsVersion SysOsInfo();
// The distribution's name from an os-release file (PRETTY_NAME, else NAME, unquoted); empty
// when the file is missing or names none.
std::string SysOsReleaseName(const std::string& path);
// The processor's model name as /proc/cpuinfo reports it; empty when unknown.
std::string SysCpuModel();
int SysCpuCount();
struct SysMemory {
    uint64_t totalPhysical = 0, freePhysical = 0, totalSwap = 0, freeSwap = 0; // bytes
};
bool SysMemoryStatus(SysMemory& memory);
bool SysDiskSpace(const std::string& path, uint64_t& totalBytes, uint64_t& freeBytes);
// File-system type of the mount that holds `path` (longest matching mount point).
std::string SysFileSystemName(const std::string& path);
