// Sequencer: decides what is on the screen, one frame at a time.
//
// Each picture walks a timeline: frame 0 prepares it (next picture of the pack or folder, varied
// as its source allows: mirrored, flipped or captioned at random), frame 1 sets up an empty band
// at the centre row, a partial reveal (8..10 s) copies only pixel values in a window
// [r, r + 128], a 10 s pause, a full reveal (8..10 s) restarts from the centre and copies every
// value, then a hold of "HoldSeconds" (35 when unset), drawn a seventh either way. The first
// picture of a playback is revealed once in full and held for 12 s, or for the hold chosen
// where that is shorter. The band grows from the centre row of the screen outward, in the same
// seconds at every screen height; each frame copies only the screen rows newly uncovered, straight
// into the index screen, and the presenter shows just those rows. The screen is never cleared
// between pictures. The sequencer works on the index screen only: the cursor belongs to the
// show loop. A picture that only stood in for one still being made (the built-in pictures'
// first) gives way to it as soon as its source has it: varied alike, it takes the stand-in's
// place in the timeline, and the rows already revealed are copied again from it.
//
// The index screen has the output's size (show.Screen.Width x Height). A source hands the
// sequencer an 8-bit picture of any size: one of the screen's size is copied 1:1; any other is
// fitted (ShowScale: aspect kept, bilinear on the index values, bars of index 0), row by row
// as the reveal uncovers it. So a pack's 640 x 480 pictures show as they always have, and a
// source that draws at the size asked for (the screen's) fills the screen, sharp.
//
//   SeqInit(show);                 // before the show
//   each frame: SeqStep(show);     // before the palette step
//   SeqRedraw(show);               // the screen was made again at a new size
//   SeqDone(show);                 // after the show
#pragma once

#include "framework/image/ImgBasic.h"
#include "player/ShowScale.h"

#include <cstdint>
#include <vector>

// Which variations suit a picture, as its source says. The defaults are a pack's: its pictures
// may be mirrored or flipped and captioned, at the rates the show's rules give; a photo is
// neither.
struct QpictureSuits {
    bool Turn = true;    // may be mirrored or flipped
    bool Caption = true; // may get a caption
};

// What VaryPicture did to a picture, so that a picture taking its place is varied alike.
struct Qvariation {
    int32_t Turn = 2;     // 0 mirrored left to right, 1 turned upside down, 2 as it was
    bool Caption = false; // a caption was laid over it
};

// The band of rows already revealed; empty while Bottom < Top.
struct Qreveal {
    int32_t Top;
    int32_t Bottom;
};

struct Qsequencer {
    int32_t Started;          // pictures started in this playback
    int32_t Frame;            // frames since the current picture was prepared
    int32_t PartialEnd;       // last frame of the partial reveal
    int32_t PauseEnd;         // last frame of the pause after it
    int32_t FullEnd;          // last frame of the full reveal
    int32_t HoldEnd;          // last frame of the hold
    Qimage Picture;           // the current picture, 8-bit, of any size, owned here
    QpictureSuits Suits;      // what its source allows
    Qvariation Varied;        // how it was varied
    Qscale Fit;               // where Picture sits on the screen
    std::vector<uint8_t> Row; // one screen row of the fitted picture
    double Progress;          // fraction of the current reveal
    int32_t MaskLow;          // lowest pixel value the reveal copies
    int32_t MaskHigh;         // highest pixel value the reveal copies
    Qreveal* Reveal;          // owned; null between reveals
    int32_t PickerSeed;       // the random picker's seed for this playback
};

// Frame counter value before the first picture: the first step then prepares it.
constexpr int32_t SeqFirstFrame = INT32_MAX - 10;

struct Qplayer;
struct Qscreen;
struct QpictureSuits;

void SeqInit(Qplayer& show);
void SeqStep(Qplayer& show);
void SeqDone(Qplayer& show);
// After the index screen was made again at a new size (all zero): the current picture, whole,
// fitted to it; the reveal under way, if any, counts as done.
void SeqRedraw(Qplayer& show);
enum RevealMode { RevealStart = 0, RevealFree = 1, RevealAdvance = 2 };
void RevealCmd(Qplayer& show, int32_t mode);
// Copies a rectangle of an 8-bit picture into the screen, only pixels with
// low <= value <= high; the rectangle is clamped to the picture and to the screen. The rows it
// wrote are presented.
void CopyMasked(Qscreen& screen, const Qimage& picture, int32_t sx, int32_t sy, int32_t high,
                int32_t low, int32_t dy, int32_t dx, int32_t rows, int32_t cols);
// Screen rows top..top+rows-1 of the current picture (fitted when it is not the screen's size),
// only pixels with low <= value <= high; clamped to the screen, and presented.
void RevealRows(Qplayer& show, int32_t top, int32_t rows, int32_t low, int32_t high);
// The next picture, varied as `suits` allows (as `varied` says); false (picture untouched) when
// none is ready yet.
bool PreparePicture(Qplayer& show, Qimage& picture, QpictureSuits& suits, Qvariation& varied);
Qvariation VaryPicture(Qplayer& show, Qimage& picture, const QpictureSuits& suits);
// The same turn as `varied` says; a caption of its own where that had one.
void VaryAlike(Qplayer& show, Qimage& picture, const Qvariation& varied);
// ms / FrameDelay to the nearest whole number (halves to even), at least 1.
int32_t FramesFor(const Qplayer& show, int32_t ms);
// A random duration between low and high seconds, in frames; draws exactly one number.
int32_t RandomFrames(Qplayer& show, double low, double high);
