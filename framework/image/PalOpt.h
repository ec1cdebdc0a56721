// PalOpt: reduction of a picture to 8 bits with a palette chosen for that picture.
//
// Main entry: ImgReduce. ImgConvert and ImgTo8Bit (ImgBasic.h) reach it for every conversion to
// 8 bits except the grey mode.
//
//   ImgReduce(picture24, picture8, ReduceDiffusion);
#pragma once

#include "framework/image/ImgBasic.h"

#include <cstdint>

// How pixels are mapped to the chosen palette.
enum QreduceMapping : int32_t {
    ReducePlain = 0,     // each pixel takes its colour cell's entry
    ReduceNoise = 1,     // noise dither
    ReduceDiffusion = 2, // error diffusion; adds its errors into a 24- or 32-bit source
};

// Allocates `destination` at the source's size with 8 bits and gives it pixels and a palette.
// The source has 8, 15, 16, 24 or 32 bits and is not the destination.
void ImgReduce(Qimage& source, Qimage& destination, int32_t mapping);
