// PackSource: a picture pack as the show's source of pictures (ShowSource.h), and the built-in
// pictures.
//
// A pack's pictures are shown as they are stored, whatever size is asked for: the sequencer fits
// a pack's 640 x 480 pictures to the screen, with bars, as the show always has, and mirrors,
// flips and captions them now and then. The pack is indexed when the source opens (PackIndex),
// with the picker's progress from "PicRndState", and stores its progress there.
//
// BuiltinSource is the show's built-in pictures. When the data.dat is the installed demo pack (its
// checksum recorded beside it, and as many pictures as the built-in ones, in their order), each
// picture the pack's picker chooses is drawn at the size asked for (BuiltinPictures), in the
// background, and kept in the photo cache's "builtin" folder. While the very first one is drawn,
// its packed 640 x 480 record stands in (the sequencer fits it to the screen), so that the show
// starts at once; the drawn one takes its place as soon as it is ready (Replacement), within
// the same reveal. Any other data.dat (a pack that replaced the installed one) is served as a
// pack's pictures are. Both keep the pack's variations and its picker's progress.
//
//   PackSource pack("/home/me/.local/share/vorlatic-effect/data.dat");
//   if (pack.Open(show, width, height)) ... pack.Next(show, width, height, picture) ...
//   else say(pack.Problem());
#pragma once

#include "framework/demo/BuiltinPictures.h"
#include "player/PackIndex.h"
#include "player/ShowSource.h"

#include <memory>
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

  protected:
    const std::string& Path() const { return path_; }
    QpackIndex& Index() { return index_; }

  private:
    std::string path_;
    QpackIndex index_;
};

class BuiltinSource : public PackSource {
  public:
    // `installedPack`: the data folder's data.dat.
    // `cacheFolder`: where the pictures drawn are kept.
    BuiltinSource(const std::string& installedPack, const std::string& cacheFolder)
        : PackSource(installedPack), cacheFolder_(cacheFolder) {}

    bool Open(Qplayer& show, int32_t width, int32_t height) override;
    SourceTake Next(Qplayer& show, int32_t width, int32_t height, Qimage& picture) override;
    bool Replacement(Qplayer& show, int32_t width, int32_t height, Qimage& picture) override;
    void TakeNotes(std::vector<std::string>& lines) override;

    // Whether the pictures are drawn at the size asked for (the installed demo pack).
    bool DrawsNatively() const { return drawn_ != nullptr; }

  private:
    std::string cacheFolder_;
    std::unique_ptr<BuiltinPictures> drawn_; // null: the pack's records are served as they are
    int32_t picked_ = -1;                    // the picture waited for; -1: pick the next
    int32_t standIn_ = -1;                   // the picture whose record stands in; -1: none
    bool shownOne_ = false;                  // a picture was given; no stand-in after that
};
