// WaylandPresenter: the show as a native Wayland client, on one output: a full-screen window,
// or a layer surface above every window (a screen saver) or under them (a wallpaper).
//
// The output is the surface at the output's device pixels (its scale honoured, so the show is
// sharp on HiDPI outputs), and the index screen has that size. It is coloured as the window
// presenter colours its image (IndexColour, entries as 0x00RRGGBB) into one of two shared-memory
// buffers (WaylandSurface) while the compositor shows the other; each buffer keeps what it
// missed while the other was drawn (the rows changed, a palette step), and makes up for it the
// next time it is drawn, so a frame colours what changed since that buffer was shown, never the
// whole screen twice. Changed rows are drawn with the palette step of the same frame, or at the
// next poll when the palette stands still. It never waits: when the compositor still holds both
// buffers the frame is skipped and drawn at the next chance (the next palette step or poll). The
// surface's resizes are followed (OutputResized); its closing, its output's withdrawal or the
// compositor going away read as OutputGone. It reads the show's input itself (HasInput).
//
//   WaylandPresenter out(SurfaceOverlay, "");   // "" the first output, else its name
//   if (out.Open(0, 0)) { ...as every presenter...; out.PollInput(origin, input); }
#pragma once

#include "platform/WaylandDisplay.h"
#include "platform/WaylandSurface.h"
#include "player/IndexColour.h"
#include "player/Presenter.h"

#include <vector>

class WaylandPresenter : public Qpresenter {
  public:
    WaylandPresenter(QsurfaceRole role, const std::string& outputName)
        : role(role), outputName(outputName) {}
    ~WaylandPresenter() override { Close(); }

    bool Open(int32_t wishWidth, int32_t wishHeight) override;
    void Attach(const uint8_t* index) override;
    void Present(int32_t top, int32_t rows) override;
    void SetPalette(const Qpalette& palette) override;
    QoutputState Poll() override;
    void Close() override;
    bool HasInput() const override { return role != SurfaceBackground; }
    bool PollInput(QmouseOrigin& origin, Qinput& input) override;

    // For the benchmark: frames handed to the compositor since Open (the others were skipped),
    // and whether the newest one still waits for a buffer.
    int64_t FramesShown() const { return shown; }
    bool FrameDue() const { return due; }

  private:
    // What one buffer lacks of the index screen's colours.
    struct Behind {
        std::vector<bool> Rows; // per row: to colour whole (the show reveals separate bands)
        bool AnyRow = false;    // some row is marked
        bool Palette = true;    // a palette step it has not had
        uint32_t Zero = 0;      // entry 0's value in it (the bars, coloured only whole)
    };
    // The buffer lacks everything.
    void Lacks(Behind& buffer) const;
    // Every buffer lacks rows top..top+rows-1.
    void Missed(int32_t top, int32_t rows);
    // Brings a free buffer up to date and shows it; when none is free the frame stays due.
    void Draw();

    QsurfaceRole role;
    std::string outputName;
    WaylandDisplay display;
    WaylandSurface surface;
    IndexColour colour;
    const uint8_t* index = nullptr; // width x height; null until attached
    uint32_t table[256] = {};       // entry -> 0x00RRGGBB, as IndexColour has it
    Behind behind[2];
    bool due = false; // something changed that no buffer on the screen shows
    bool gone = false;
    bool resized = false; // since the last Poll
    int64_t shown = 0;
};

// The index of the output named `name` among `outputs` ("" the first); -1 when there is none.
int32_t WaylandOutputIndex(const std::vector<QwaylandOutput>& outputs, const std::string& name);
