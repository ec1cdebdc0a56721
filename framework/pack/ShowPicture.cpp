/*
 * Brings a picture to the show's format in place, size before depth.
 */
#include "framework/pack/ShowPicture.h"

void ImgToShow(Qimage& picture) {
    if (picture.width != ShowWidth || picture.height != ShowHeight)
        ImgResize(picture, picture, ShowWidth, ShowHeight);
    // A 640 x 480 picture already at 8 bits passes through untouched.
    if (picture.bitsPerPixel != ShowBits) ImgConvert(picture, picture, ShowBits, ImgModeGrey);
}
