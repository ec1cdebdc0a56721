// SettingsDialog: the dialog's layout, the speed conversions and the buttons.
#include "saver/SettingsDialog.h"

#include "framework/process/ProcessControl.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "framework/settings/TextHelpers.h"

#include <filesystem>

namespace {

template <void (SettingsDialog::*Method)()> void Call(void* form) {
    (static_cast<SettingsDialog*>(form)->*Method)();
}

// The pictures take one row of buttons' height under the speed box, as far below it as the box
// is below the form's top; the OK and Cancel row and the form's bottom move down by that much,
// and nothing else changes.
constexpr int32_t PicturesTop = 8 + 148 + 8;
constexpr int32_t PicturesRow = 8 + 28;

// What the line says for the choice the show will make: a folder by its name, whose full path
// the hint gives.
std::string PicturesLine(const PictureSource& source) {
    std::filesystem::path folder(source.path);
    if (folder.filename().empty()) folder = folder.parent_path(); // "photos/"
    const std::string name = folder.filename().string();
    switch (source.origin) {
    case PictureOrigin::Option:
    case PictureOrigin::Settings:
        return "Folder: " + name;
    case PictureOrigin::XScreenSaver:
        return "xscreensaver: " + name;
    case PictureOrigin::UserPack:
        return "Your pack";
    default:
        return "Built-in pictures";
    }
}

} // namespace

SettingsDialog::SettingsDialog() {
    frmConfig = GfFormCreate(236, 244, 486, 220 + PicturesRow);
    boxMain = GfGroupBoxCreate(frmConfig, 12, 8, 463, 148);
    barSpeed =
        GfTrackBarCreate(boxMain, 10, 30, 442, 46, Call<&SettingsDialog::barSpeedChange>, this);
    labHome = GfLabelCreate(boxMain, 215, 101, 42, 13, Call<&SettingsDialog::labHomeClick>, this);
    // The buttons as wide as GTK draws their captions; the line takes what is left of the box's
    // width and shortens a long folder in the middle.
    labPictures = GfTextCreate(frmConfig, 12, PicturesTop, 171, 28);
    btnFolder = GfButtonCreate(frmConfig, 189, PicturesTop, 112, 28, "Choose folder\u2026",
                               GfButtonPlain, Call<&SettingsDialog::btnFolderClick>, this);
    btnBuiltIn = GfButtonCreate(frmConfig, 307, PicturesTop, 168, 28, "Use the built-in pictures",
                                GfButtonPlain, Call<&SettingsDialog::btnBuiltInClick>, this);
    btnOK = GfButtonCreate(frmConfig, 275, 175 + PicturesRow, 90, 28, "OK", GfButtonDefault,
                           Call<&SettingsDialog::OkClicked>, this);
    btnCancel = GfButtonCreate(frmConfig, 375, 175 + PicturesRow, 90, 28, "Cancel", GfButtonCancel,
                               Call<&SettingsDialog::btnCancelClick>, this);
}

SettingsDialog::~SettingsDialog() {
    GfFormFree(frmConfig);
}

void SettingsDialog::LoadSettings() {
    GfFormSetCaption(frmConfig, "Vorlatic Effect 1.0");
    GfSetCaption(labHome, "Click here to visit home page");
    GfLabelSetLinkFont(labHome, 10, 0, 0, 255);
    // Centred under the track bar: the label spans the bar's width.
    GfSetHorizontal(labHome, GfLeft(barSpeed), GfWidth(barSpeed));
    GfLabelSetHandCursor(labHome);
    GfTrackBarSetRange(barSpeed, 1, 50);
    GfTrackBarSetPosition(barSpeed, MapRange(ReadFrameDelay(), 1, 40, 50, 1));
    barSpeedChange();
    imageFolder = ReadImageFolder();
    ShowPictures();
}

void SettingsDialog::SaveSettings() {
    std::string why;
    if (!WriteFrameDelay(MapRange(GfTrackBarPosition(barSpeed), GfTrackBarMin(barSpeed),
                                  GfTrackBarMax(barSpeed), 40, 1),
                         &why)) {
        ErrorBox("The speed could not be stored!\r\n" + why + ".");
        return;
    }
    if (!WriteImageFolder(imageFolder, &why))
        ErrorBox("The picture folder could not be stored!\r\n" + why + ".");
}

void SettingsDialog::ShowPictures() {
    // As the show would choose with the folder of this dialog, without the player's option.
    PictureSourceInputs inputs = CurrentPictureSourceInputs("");
    inputs.settingsFolder = imageFolder;
    const PictureSource source = ChoosePictureSource(inputs);
    GfSetCaption(labPictures, PicturesLine(source));
    std::string why;
    for (const std::string& line : source.trace)
        why += (why.empty() ? "" : "\n") + line;
    GfSetHint(labPictures, why);
}

void SettingsDialog::Run() {
    GfFormRun(frmConfig);
}

void SettingsDialog::barSpeedChange() {
    const int32_t percent = MapRange(GfTrackBarPosition(barSpeed), GfTrackBarMin(barSpeed),
                                     GfTrackBarMax(barSpeed), 1, 100);
    GfSetCaption(boxMain, "Animation Speed " + std::to_string(percent) + "%");
}

void SettingsDialog::labHomeClick() {
    OpenDocument(HomePageAddress());
}

void SettingsDialog::OkClicked() {
    SaveSettings();
    GfFormClose(frmConfig);
}

void SettingsDialog::btnCancelClick() {
    GfFormClose(frmConfig);
}

void SettingsDialog::btnFolderClick() {
    std::string chosen;
    if (!GfChooseFolder(frmConfig, "Choose the folder of pictures", imageFolder, chosen)) return;
    imageFolder = chosen;
    ShowPictures();
}

void SettingsDialog::btnBuiltInClick() {
    imageFolder.clear();
    ShowPictures();
}

bool RunConfigDialog() {
    if (!GfStart()) return false;
    SettingsDialog form;
    form.LoadSettings();
    form.Run();
    return true;
}

std::string HomePageAddress() {
    return VORLA_HOME_URL;
}
