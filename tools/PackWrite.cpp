// PackWrite: writing packs safely, and the pictures that go into them (images through
// stb_image, the generated demo pictures).
#include "tools/PackTool.h"

#include "framework/pack/ImagePipe.h"
#include "tools/DemoPictures.h"

#include <stb/stb_image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Permissions an ordinary new file would get under the current umask.
mode_t DefaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool PackWriteAtomic(const std::string& path, const PackProducer& produce, std::string& message) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        message = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    fchmod(fd, DefaultFileMode());
    close(fd);
    QpipeFile file;
    bool ok = PipeCreate(file, temp);
    if (!ok) message = "cannot write '" + path + "': " + std::strerror(errno);
    for (int index = 0; ok; ++index) {
        QownedImage holder; // freed even when the producer fails half way
        try {
            if (!produce(index, holder.img)) break;
        } catch (const std::exception& failure) {
            if (message.empty()) message = failure.what();
            ok = false;
            break;
        }
        if (!PipeWriteImage(file, holder.img)) {
            message = "cannot write '" + path + "': " + std::strerror(errno);
            ok = false;
        }
    }
    if (file.handle && !PipeFinish(file) && ok) {
        message = "cannot write '" + path + "': " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        message = "cannot write '" + path + "': " + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool PackLoadImage(const std::string& path, Qimage& picture, std::string& message) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        message = "cannot read image '" + path + "': " + std::strerror(errno);
        return false;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* rgb = stbi_load_from_file(in, &width, &height, &channels, 3);
    std::fclose(in);
    if (!rgb) {
        message = "cannot read image '" + path + "': " + stbi_failure_reason();
        return false;
    }
    if (width > ImgMaxExtent || height > ImgMaxExtent) {
        stbi_image_free(rgb);
        message = "cannot use image '" + path + "': larger than 30000 pixels a side";
        return false;
    }
    try {
        ImgAlloc(picture, width, height, 24);
    } catch (const std::exception& failure) {
        stbi_image_free(rgb);
        message = "cannot use image '" + path + "': " + failure.what();
        return false;
    }
    // stb gives red, green, blue; a 24-bit picture holds blue, green, red.
    const size_t count = size_t(width) * size_t(height);
    const stbi_uc* src = rgb;
    uint8_t* dst = picture.data;
    for (size_t i = 0; i < count; ++i, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
    stbi_image_free(rgb);
    return true;
}

bool PackWriteDemo(const std::string& path, std::string& message) {
    return PackWriteAtomic(
        path,
        [](int index, Qimage& picture) {
            if (index >= DemoPictureCount()) return false;
            ImgAlloc(picture, DemoWidth, DemoHeight, ShowBits);
            ImgGreyPalette(picture.palette);
            DemoRender(index, picture.data);
            return true;
        },
        message);
}
