// SystemInfo: the machine figures the trace reports (operating system, processor, memory,
// disk), read from uname, /proc/cpuinfo, sysinfo, statvfs and the mount table.
#pragma once

#include <cstdint>
#include <string>

struct SysOsVersion {
    std::string family; // kernel name, e.g. "Linux"
    uint32_t major = 0; // kernel release numbers: major.minor.patch
    uint32_t minor = 0;
    uint32_t build = 0;  // patch level
    std::string details; // kernel version string
};

SysOsVersion SysOsInfo();
// Processor family number as the CPU reports it (x86 "cpu family"), 0 when unknown.
int SysCpuLevel();
int SysCpuCount();
struct SysMemory {
    uint64_t totalPhysical = 0, freePhysical = 0, totalSwap = 0, freeSwap = 0; // bytes
};
bool SysMemoryStatus(SysMemory& memory);
bool SysDiskSpace(const std::string& path, uint64_t& totalBytes, uint64_t& freeBytes);
// File-system type of the mount that holds `path` (longest matching mount point).
std::string SysFileSystemName(const std::string& path);
