#include "framework/photo/PhotoConvert.h"

#include "framework/image/ImgBasic.h"
#include "framework/pack/ShowPicture.h"

#include <string>

void PhotoFromDecoded(const DecodedImage& image, const PhotoSteps& steps, PhotoPicture& picture) {
    constexpr size_t Pixels = size_t(ShowWidth) * ShowHeight;
    picture.grey.assign(Pixels, 0);
    if (image.width == ShowWidth && image.height == ShowHeight) {
        ImgGreyPixels(image.pixels.get(), picture.grey.data(), int32_t(Pixels));
    } else {
        std::vector<uint8_t> resized(Pixels * 3);
        ImgResizePixels(image.pixels.get(), image.width, image.height, 3, resized.data(), ShowWidth,
                        ShowHeight);
        ImgGreyPixels(resized.data(), picture.grey.data(), int32_t(Pixels));
    }
    PhotoRunSteps(steps, picture.grey);
    picture.thumbnail = PhotoThumbnailOf(picture.grey);
}

bool PhotoConvert(const std::string& path, const PhotoSteps& steps, PhotoPicture& picture,
                  std::string& reason, const ImageDecodeCancel& cancel) {
    DecodedImage image;
    bool refused = false;
    const auto admit = [&refused](int64_t bytes) {
        refused = bytes > PhotoDecodeBudget;
        return !refused;
    };
    if (!ImageDecode(path, ShowWidth, ShowHeight, image, reason, admit, cancel)) {
        if (refused)
            reason += ", more than the " + std::to_string(PhotoDecodeBudget >> 20) +
                      " MB a show decodes with";
        return false;
    }
    PhotoFromDecoded(image, steps, picture);
    return true;
}
