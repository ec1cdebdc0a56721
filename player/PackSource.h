// PackSource: a picture pack as the show's source of pictures (ShowSource.h), and the built-in
// pictures.
//
// A pack's pictures are shown as they are stored, whatever size is asked for: the sequencer fits
// a pack's 640 x 480 pictures to the screen, with bars, as the show always has, and mirrors,
// flips and captions them now and then. The pack is indexed when the source opens (PackIndex),
// with the picker's progress from "PicRndState", and stores its progress there.
//
// BuiltinSource is the show's built-in pictures: the installed pack's demo pictures, 640 x 480.
// Pictures drawn at the size asked for take their place here, behind the same seam.
//
//   PackSource pack("/home/me/.local/share/vorlatic-effect/data.dat");
//   if (pack.Open(show, width, height)) ... pack.Next(show, width, height, picture) ...
//   else say(pack.Problem());
#pragma once

#include "player/PackIndex.h"
#include "player/ShowSource.h"

#include <string>

class PackSource : public QshowSource {
  public:
    explicit PackSource(const std::string& path) : path_(path) {}
    ~PackSource() override;

    bool Open(Qplayer& show, int32_t width, int32_t height) override;
    // A record that cannot be read now (the file changed under the show) leaves the picture as it
    // was, to be shown again: Ready all the same.
    SourceTake Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) override;
    QpictureSuits Suits() const override { return {}; }
    bool Picks(std::string& name, std::string& state) const override;
    void StorePicks() override;

    int32_t Count() const { return CacheCount(index_); }

  private:
    std::string path_;
    QpackIndex index_;
};

class BuiltinSource : public PackSource {
  public:
    // `installedPack`: the data folder's data.dat.
    explicit BuiltinSource(const std::string& installedPack) : PackSource(installedPack) {}
};
