/*
 * Opens a pack as a plain blocking stream and walks its records, turning the first fault into a
 * message. PackScan opens through PackOpen, leaves the reading to PipeEachRecord and closes the
 * pack before it judges how the pass ended.
 */
#include "tools/PackRead.h"

#include "platform/FolderWalk.h"
#include "tools/PackMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool PackOpen(QpackFile& file, const std::string& pack, std::string& message) {
    PipeClose(file);
    const std::string cannot = "cannot open pack " + PackQuote(pack) + ": ";
    const int fd = open(pack.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        // The reason is taken before close, which may change errno.
        message = cannot + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    // Checked on the open descriptor, not on the path, so the answer holds for the very file that
    // will be read.
    if (!S_ISREG(info.st_mode)) {
        message = cannot + FileKindText(info.st_mode) + ", not a pack file";
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* handle = fdopen(fd, "rb");
    if (!handle) {
        message = cannot + std::strerror(errno);
        close(fd);
        return false;
    }
    // The stream now owns fd; only the failure paths above close it directly.
    file.handle = handle;
    file.offset = 0;
    file.writing = false;
    file.size = int64_t(info.st_size);
    return true;
}

std::string PackRecordFault(const std::string& pack, const QpipeStop& stop) {
    std::string message = PackQuote(pack) + ": record " + std::to_string(stop.count) +
                          " at byte offset " + std::to_string(stop.at) + ": " +
                          PipeFaultText(stop.fault);
    if (stop.fault == PipeFault::ReadError)
        message += std::string(": ") + std::strerror(stop.error);
    return message;
}

bool PackScan(const std::string& pack, const PackRecordVisitor& each, int& count,
              std::string& message) {
    count = 0;
    QpackFile file;
    if (!PackOpen(file, pack, message)) return false;
    const QpipeStop stop = PipeEachRecord(file, PipePass::Read, [&](const QpipeRecord& record) {
        if (each) each(record.index, record.at, record.header);
        return true;
    });
    PipeClose(file);
    // Set on failure too: with three sound records before the damage, count is 3 and the message
    // says "record 3", the zero-based index of the damaged one.
    count = stop.count;
    if (stop.fault != PipeFault::PipeEnd) {
        message = PackRecordFault(pack, stop);
        return false;
    }
    if (count == 0) {
        message = PackQuote(pack) + ": empty pack, no records";
        return false;
    }
    return true;
}
