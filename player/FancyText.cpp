// Captions: text pictures filled with a palette-index gradient, pasted into pictures.
#include "player/FancyText.h"

#include "framework/image/TextGen.h"
#include "framework/runtime/Errors.h"

#include <algorithm>

QftSettings FtSettings = {"Tahoma", 24, 0, 255};

void FtSetFont(const std::string& name) {
    FtSettings.FontName = name;
}

void FtSetHeight(int32_t height) {
    FtSettings.FontHeight = height;
}

void FtSetRange(int32_t low, int32_t high) {
    FtSettings.Low = std::clamp(low, 0, 255);
    FtSettings.High = std::clamp(high, FtSettings.Low, 255);
}

void FtMake(Qimage& image, const std::string& text) {
    QtextParams params;
    TgDefaults(params);
    params.FontName = FtSettings.FontName.substr(0, TgMaxFontName);
    params.FontHeight = FtSettings.FontHeight;
    params.FontStyle = TgBold;
    params.OffsetX = 1;
    params.OffsetY = 1;
    params.BackIndex = FtBackIndex;
    params.TextIndex = FtGlyphIndex;
    params.EdgeIndex = FtOutlineIndex;
    params.Effect = TgOutlined;
    params.AutoBack = false;
    TgRender(image, text, params);
    if (params.OutWidth > 0) FtGradient(image, FtGlyphIndex);
}

void FtGradient(Qimage& image, int32_t index) {
    if (image.bitsPerPixel != 8 || image.data == nullptr || image.width < 1) return;
    const int32_t width = image.width;
    const int32_t span = FtSettings.High - FtSettings.Low + 1;
    std::vector<uint8_t> column(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        column[static_cast<size_t>(x)] = static_cast<uint8_t>(FtSettings.Low + span * x / width);
    const uint8_t match = static_cast<uint8_t>(index);
    uint8_t* row = image.data;
    for (int32_t y = 0; y < image.height; ++y, row += width)
        for (int32_t x = 0; x < width; ++x)
            if (row[x] == match) row[x] = column[static_cast<size_t>(x)];
}

void CaptionsInit(std::vector<std::string>& captions) {
    captions = {"Vorlatic Effect"};
}

void CaptionsDone(std::vector<std::string>& captions) {
    std::vector<std::string>().swap(captions);
}

void AddCaption(const std::vector<std::string>& captions, Qrandom& random, Qimage& picture) {
    if (captions.empty()) return;
    QownedImage held;
    Qimage& caption = held.img;
    GuardedRun([&] {
        const int32_t pick = RandomBelow(random, static_cast<int32_t>(captions.size()));
        FtMake(caption, captions[static_cast<size_t>(pick)]);
        const int32_t corner = RandomBelow(random, 4);
        const int32_t right = picture.width - caption.width - FtMargin;
        const int32_t bottom = picture.height - caption.height - FtMargin;
        const int32_t x = (corner == 1 || corner == 3) ? right : FtMargin;
        const int32_t y = (corner == 2 || corner == 3) ? bottom : FtMargin;
        // A caption bigger than the picture starts at its edge and is cut at the far side.
        if (caption.data != nullptr)
            ImgPaste(caption, picture, std::max(x, 0), std::max(y, 0), FtBackIndex);
        ImgFree(caption);
    });
}
