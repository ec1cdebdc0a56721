#include "player/OwnWindowPresenter.h"

bool OwnWindowPresenter::Open(const uint8_t* index, int32_t width, int32_t height) {
    error.clear();
    if (!own.Open(width, height, "Vorlatic Effect", error)) return false;
    inner = std::make_unique<WindowPresenter>(own.Id());
    if (!inner->Open(index, width, height)) {
        error = inner->Error();
        Close();
        return false;
    }
    scale = inner->Scale();
    return true;
}

QoutputState OwnWindowPresenter::Poll() {
    if (own.CloseAsked()) return OutputGone;
    const QoutputState state = inner->Poll();
    scale = inner->Scale();
    return state;
}

void OwnWindowPresenter::Close() {
    if (inner) inner->Close();
    inner.reset();
    own.Close();
}
