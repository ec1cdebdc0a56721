// wConfig: the dialog's layout, the speed conversions and the buttons.
#include "saver/wConfig.h"

#include "framework/process/WinUtils.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/settings/Common1.h"
#include "framework/settings/MiscProcs.h"
#include "framework/settings/RegWrap.h"

namespace {

// Builds the settings form and carries the speed between the stored frame delay and the track bar.
// RunConfigDialog constructs, loads and runs one form, once the toolkit has started. Controls that
// react are created with the form as their callback argument, which Call casts back to reach the
// method. Within the form only the OK button leads to SaveSettings.
template <void (TfrmConfig::*Method)()> void Call(void* form) {
    (static_cast<TfrmConfig*>(form)->*Method)();
}

} // namespace

TfrmConfig::TfrmConfig() {
    frmConfig = GfFormCreate(236, 244, 486, 220);
    boxMain = GfGroupBoxCreate(frmConfig, 12, 8, 463, 148);
    barSpeed = GfTrackBarCreate(boxMain, 10, 30, 442, 46, Call<&TfrmConfig::barSpeedChange>, this);
    labHome = GfLabelCreate(boxMain, 215, 101, 42, 13, Call<&TfrmConfig::labHomeClick>, this);
    btnOK = GfButtonCreate(frmConfig, 275, 175, 90, 28, "OK", GfButtonDefault,
                           Call<&TfrmConfig::btnOKClick>, this);
    btnCancel = GfButtonCreate(frmConfig, 375, 175, 90, 28, "Cancel", GfButtonCancel,
                               Call<&TfrmConfig::btnCancelClick>, this);
}

TfrmConfig::~TfrmConfig() {
    GfFormFree(frmConfig);
}

void TfrmConfig::LoadSettings() {
    GfFormSetCaption(frmConfig, "Vorlatic Effect 1.0");
    GfSetCaption(labHome, "Click here to visit home page");
    GfLabelSetLinkFont(labHome, 10, 0, 0, 255);
    // Centred under the track bar: the label spans the bar's width.
    GfSetHorizontal(labHome, GfLeft(barSpeed), GfWidth(barSpeed));
    GfLabelSetHandCursor(labHome);
    GfTrackBarSetRange(barSpeed, 1, 50);
    // The target ends are swapped because a short delay means fast: a delay of 1 gives position
    // 50, a delay of 40 position 1.
    GfTrackBarSetPosition(barSpeed, MapRange(ReadFrameDelay(), 1, 40, 50, 1));
    barSpeedChange();
}

void TfrmConfig::SaveSettings() {
    std::string why;
    // The reverse of the mapping in LoadSettings: position 1 stores a delay of 40, position 50 a
    // delay of 1. Fifty positions share forty delays, so some store the same value and the bar may
    // reopen slightly moved.
    if (!WriteFrameDelay(MapRange(GfTrackBarPosition(barSpeed), GfTrackBarMin(barSpeed),
                                  GfTrackBarMax(barSpeed), 40, 1),
                         &why))
        ErrorBox("The speed could not be stored!\r\n" + why + ".");
}

void TfrmConfig::Run() {
    GfFormRun(frmConfig);
}

void TfrmConfig::barSpeedChange() {
    const int32_t percent = MapRange(GfTrackBarPosition(barSpeed), GfTrackBarMin(barSpeed),
                                     GfTrackBarMax(barSpeed), 1, 100);
    GfSetCaption(boxMain, "Animation Speed " + std::to_string(percent) + "%");
}

void TfrmConfig::labHomeClick() {
    OpenDocument(HomePageAddress());
}

void TfrmConfig::btnOKClick() {
    // A failed store shows its box inside this call; the form closes afterwards either way.
    SaveSettings();
    GfFormClose(frmConfig);
}

void TfrmConfig::btnCancelClick() {
    GfFormClose(frmConfig);
}

bool RunConfigDialog() {
    if (!GfStart()) return false;
    TfrmConfig form;
    form.LoadSettings();
    form.Run();
    return true;
}

std::string HomePageAddress() {
    return VORLA_HOME_URL;
}
