/*
 * Opens a window, has an inner WindowPresenter draw into it by its id, and copies that presenter's
 * size after each poll.
 */
#include "player/OwnWindowPresenter.h"

bool OwnWindowPresenter::Open(int32_t wishWidth, int32_t wishHeight) {
    error.clear();
    if (!own.Open(wishWidth, wishHeight, "Vorlatic Effect", error)) return false;
    inner = std::make_unique<WindowPresenter>(own.Id());
    if (!inner->Open(wishWidth, wishHeight)) {
        // Copied before Close, which destroys the inner presenter.
        error = inner->Error();
        Close();
        return false;
    }
    width = inner->Width();
    height = inner->Height();
    return true;
}

QoutputState OwnWindowPresenter::Poll() {
    if (own.CloseAsked()) return OutputGone;
    const QoutputState state = inner->Poll();
    width = inner->Width();
    height = inner->Height();
    return state;
}

void OwnWindowPresenter::Close() {
    // The inner presenter goes before its window; it is null when Close runs again.
    if (inner) inner->Close();
    inner.reset();
    own.Close();
    width = 0;
    height = 0;
}
