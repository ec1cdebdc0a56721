// SettingsDialog: the configuration dialog. The animation speed is a track bar (positions 1..50,
// faster to the right) stored as the player's frame delay "FrameDelay"; a link opens the home
// page. Below it, the pictures: a line says where the show will take them from ("Folder: ...",
// "xscreensaver: ...", "Your pack", "Built-in pictures"; its hint gives the path and why earlier
// choices do not count), "Choose folder..." picks a folder of pictures, stored as
// "ImageFolder", and "Use the built-in pictures" clears that choice. Below that, the settings of
// an image hack (QshowChoices): "Time per picture" (a list of holds around the classic 30 to 40
// s, "HoldSeconds"), "Fit whole photo", "Captions" (on pack pictures, on every picture, off) and
// "Flip and mirror pack pictures". A hold stored that the list does not hold shows as the
// nearest choice and is stored again only when another is chosen.
//
//   SettingsDialog form;            // needs GfStart() to have succeeded
//   form.LoadSettings();
//   form.Run();                 // OK stores (a failed store says why in a box); Cancel,
//                               // Escape and the close box store nothing
#pragma once

#include "framework/settings/SharedSettings.h"
#include "platform/GtkForm.h"

#include <string>

class SettingsDialog {
  public:
    SettingsDialog();
    ~SettingsDialog();
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    void LoadSettings();
    void SaveSettings();
    void Run();

    void barSpeedChange();
    void labHomeClick();
    void OkClicked();
    void btnCancelClick();
    void btnFolderClick();
    void btnBuiltInClick();

    GfForm* frmConfig;
    GfControl* boxMain;
    GfControl* barSpeed;
    GfControl* labHome;
    GfControl* labPictures;
    GfControl* btnFolder;
    GfControl* btnBuiltIn;
    GfControl* labHold;
    GfControl* lstHold;
    GfControl* chkFitWhole;
    GfControl* labCaptions;
    GfControl* lstCaptions;
    GfControl* chkPackFlips;
    GfControl* btnOK;
    GfControl* btnCancel;
    // The folder of pictures that OK stores; empty for none.
    std::string imageFolder;

  private:
    void ShowPictures();
    void ShowChoices(const QshowChoices& choices);
    QshowChoices ChosenChoices() const;

    QshowChoices loaded_;    // as stored when the dialog opened
    int32_t loadedHold_ = 0; // the list's choice for loaded_.HoldSeconds
};

// The OnConfigure handler's work: show the dialog until it closes. False, showing nothing,
// without a display.
bool RunConfigDialog();
// The address the link opens, fixed when the program is built.
std::string HomePageAddress();
