// OwnWindowPresenter: the show in a top-level window of the player's own (--window), for trying
// it by hand. It makes the window (OwnWindow) and draws into it exactly as into a lent window
// (WindowPresenter); the window manager's close button ends the show (OutputGone).
#pragma once

#include "platform/OwnWindow.h"
#include "player/Presenter.h"
#include "player/WindowPresenter.h"

#include <memory>

class OwnWindowPresenter : public Qpresenter {
  public:
    ~OwnWindowPresenter() override { Close(); }

    bool Open(const uint8_t* index, int32_t width, int32_t height) override;
    void Present(int32_t top, int32_t rows) override { inner->Present(top, rows); }
    void SetPalette(const Qpalette& palette) override { inner->SetPalette(palette); }
    // The inner presenter draws the rate, so it must hold the text.
    void ShowRate(const std::string& text) override { inner->ShowRate(text); }
    QoutputState Poll() override;
    void Close() override;

  private:
    OwnWindow own;
    std::unique_ptr<WindowPresenter> inner;
};
