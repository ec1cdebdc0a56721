#include "tools/PackRead.h"

#include "framework/photo/ImageFailure.h"
#include "tools/PackMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool PackOpen(QpipeFile& file, const std::string& pack, std::string& message) {
    PipeClose(file);
    const std::string cannot = "cannot open pack " + PackQuote(pack) + ": ";
    const int fd = open(pack.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        message = cannot + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        message = cannot + ImageFileKind(info.st_mode) + ", not a pack file";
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
    file.handle = handle;
    file.offset = 0;
    file.writing = false;
    return true;
}

bool PackScan(const std::string& pack, const PackRecordVisitor& each, int& count,
              std::string& message) {
    count = 0;
    QpipeFile file;
    if (!PackOpen(file, pack, message)) return false;
    PipeFault fault = PipeFault::None;
    int64_t at = 0;
    int readErrno = 0;
    for (;; ++count) {
        Qimage picture;
        ImgClear(picture);
        QpipeHeader header{};
        fault = PipeReadRecord(file, picture, at, header);
        readErrno = errno;
        ImgFree(picture);
        if (fault != PipeFault::None) break;
        if (each) each(count, at, header);
    }
    PipeClose(file);
    if (fault != PipeFault::PipeEnd) {
        message = PackQuote(pack) + ": record " + std::to_string(count) + " at byte offset " +
                  std::to_string(at) + ": " + PipeFaultText(fault);
        if (fault == PipeFault::ReadError) message += std::string(": ") + std::strerror(readErrno);
        return false;
    }
    if (count == 0) {
        message = PackQuote(pack) + ": empty pack, no records";
        return false;
    }
    return true;
}
