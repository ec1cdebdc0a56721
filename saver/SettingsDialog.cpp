// SettingsDialog: the dialog's layout, the speed conversions and the buttons.
#include "saver/SettingsDialog.h"

#include "framework/process/ProcessControl.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/settings/PictureSource.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "framework/settings/TextHelpers.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

namespace {

template <void (SettingsDialog::*Method)()> void Call(void* form) {
    (static_cast<SettingsDialog*>(form)->*Method)();
}

// The pictures take one row of buttons' height under the speed box, as far below it as the box
// is below the form's top; the OK and Cancel row and the form's bottom move down by that much,
// and nothing else changes.
constexpr int32_t PicturesTop = 8 + 148 + 8;
constexpr int32_t PicturesRow = 8 + 28;
// Two rows of the show's choices below the pictures, each of a line, a list and a check box.
constexpr int32_t ChoicesTop = PicturesTop + PicturesRow;
constexpr int32_t ChoicesRows = 2 * PicturesRow;

// The holds offered, in seconds, and what the list says for each.
constexpr int32_t HoldChoices[] = {10, 20, DefaultHoldSeconds, 60, 120, 300, 600};
const std::vector<std::string> HoldTexts = {"10 seconds", "20 seconds", "30 to 40 seconds",
                                            "1 minute",   "2 minutes",  "5 minutes",
                                            "10 minutes"};
// The captions list, in the order shown.
constexpr CaptionChoice CaptionChoices[] = {CaptionChoice::PackPictures,
                                            CaptionChoice::EveryPicture, CaptionChoice::Off};
const std::vector<std::string> CaptionTexts = {"On pack pictures", "On every picture", "Off"};

// The list's choice nearest to a stored hold.
int32_t NearestHold(int32_t seconds) {
    int32_t best = 0;
    for (int32_t i = 0; i < int32_t(std::size(HoldChoices)); ++i)
        if (std::abs(HoldChoices[i] - seconds) < std::abs(HoldChoices[best] - seconds)) best = i;
    return best;
}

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
    frmConfig = GfFormCreate(236, 244, 486, 220 + PicturesRow + ChoicesRows);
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
    labHold = GfTextCreate(frmConfig, 12, ChoicesTop, 100, 28);
    lstHold = GfChoiceCreate(frmConfig, 112, ChoicesTop, 150, 28, HoldTexts);
    chkFitWhole = GfCheckBoxCreate(frmConfig, 280, ChoicesTop, 195, 28, "Fit whole photo");
    labCaptions = GfTextCreate(frmConfig, 12, ChoicesTop + PicturesRow, 100, 28);
    lstCaptions = GfChoiceCreate(frmConfig, 112, ChoicesTop + PicturesRow, 150, 28, CaptionTexts);
    chkPackFlips = GfCheckBoxCreate(frmConfig, 280, ChoicesTop + PicturesRow, 195, 28,
                                    "Flip and mirror pack pictures");
    constexpr int32_t ButtonsTop = 175 + PicturesRow + ChoicesRows;
    btnOK = GfButtonCreate(frmConfig, 275, ButtonsTop, 90, 28, "OK", GfButtonDefault,
                           Call<&SettingsDialog::OkClicked>, this);
    btnCancel = GfButtonCreate(frmConfig, 375, ButtonsTop, 90, 28, "Cancel", GfButtonCancel,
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
    GfSetCaption(labHold, "Time per picture");
    GfSetCaption(labCaptions, "Captions");
    ShowChoices(ReadShowChoices());
}

void SettingsDialog::ShowChoices(const QshowChoices& choices) {
    loaded_ = choices;
    loadedHold_ = NearestHold(choices.HoldSeconds);
    GfSetChoice(lstHold, loadedHold_);
    GfSetChecked(chkFitWhole, choices.FitWholePhoto);
    for (int32_t i = 0; i < int32_t(std::size(CaptionChoices)); ++i)
        if (CaptionChoices[i] == choices.Captions) GfSetChoice(lstCaptions, i);
    GfSetChecked(chkPackFlips, choices.PackFlips);
}

QshowChoices SettingsDialog::ChosenChoices() const {
    QshowChoices chosen = loaded_;
    const int32_t hold = GfChoice(lstHold);
    if (hold != loadedHold_ && hold >= 0) chosen.HoldSeconds = HoldChoices[hold];
    chosen.FitWholePhoto = GfChecked(chkFitWhole);
    const int32_t captions = GfChoice(lstCaptions);
    if (captions >= 0) chosen.Captions = CaptionChoices[captions];
    chosen.PackFlips = GfChecked(chkPackFlips);
    return chosen;
}

void SettingsDialog::SaveSettings() {
    std::string why;
    if (!WriteFrameDelay(MapRange(GfTrackBarPosition(barSpeed), GfTrackBarMin(barSpeed),
                                  GfTrackBarMax(barSpeed), 40, 1),
                         &why)) {
        ErrorBox("The speed could not be stored!\r\n" + why + ".");
        return;
    }
    if (!WriteImageFolder(imageFolder, &why)) {
        ErrorBox("The picture folder could not be stored!\r\n" + why + ".");
        return;
    }
    if (!WriteShowChoices(ChosenChoices(), &why))
        ErrorBox("The show's settings could not be stored!\r\n" + why + ".");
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
