// OwnWindow: a top-level window of the player's own, for trying the show by hand (--window),
// on a connection of its own.
//
// The window is an ordinary one the window manager decorates; the show draws into it as into a
// lent window (WindowPresenter follows it by its id). Closing it through the window manager is
// asked of this unit (WM_DELETE_WINDOW), not done by killing the connection.
//
//   OwnWindow own;
//   if (own.Open(640, 480, "Vorlatic Effect", error)) {
//       ...draw into own.Id()...; if (own.CloseAsked()) stop;
//   }   // the destructor destroys the window
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

class OwnWindow {
  public:
    OwnWindow() = default;
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    ~OwnWindow() { Close(); }

    // Makes and maps the window; false, with the reason in `error`, without a display.
    bool Open(int32_t width, int32_t height, const std::string& title, std::string& error);
    // True once the window manager passed on the user's request to close the window.
    bool CloseAsked();
    void Close();
    unsigned long Id() const { return window; }

  private:
    _XDisplay* connection = nullptr;
    unsigned long window = 0;
    unsigned long deleteAtom = 0;
    bool closeAsked = false;
    bool destroyed = false; // by another client
};
