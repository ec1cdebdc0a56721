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

    // Opens a window of wishWidth x wishHeight, which the user may then resize.
    bool Open(int32_t wishWidth, int32_t wishHeight) override;
    void Attach(const uint8_t* index) override { inner->Attach(index); }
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
