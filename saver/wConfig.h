// wConfig: the configuration dialog. Its one setting, the animation speed, is a track bar
// (positions 1..50, faster to the right) stored as the player's frame delay "FrameDelay";
// a link opens the home page.
//
//   TfrmConfig form;            // needs GfStart() to have succeeded
//   form.LoadSettings();
//   form.Run();                 // OK stores (a failed store says why in a box); Cancel,
//                               // Escape and the close box store nothing
#pragma once

#include "platform/GtkForm.h"

#include <string>

class TfrmConfig {
  public:
    TfrmConfig();
    ~TfrmConfig();
    TfrmConfig(const TfrmConfig&) = delete;
    TfrmConfig& operator=(const TfrmConfig&) = delete;

    void LoadSettings();
    void SaveSettings();
    void Run();

    void barSpeedChange();
    void labHomeClick();
    void btnOKClick();
    void btnCancelClick();

    GfForm* frmConfig;
    GfControl* boxMain;
    GfControl* barSpeed;
    GfControl* labHome;
    GfControl* btnOK;
    GfControl* btnCancel;
};

// The OnConfigure handler's work: show the dialog until it closes. False, showing nothing,
// without a display.
bool RunConfigDialog();
// The address the link opens, fixed when the program is built.
std::string HomePageAddress();
