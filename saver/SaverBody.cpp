// SaverBody: the handlers of VorlaRun.
#include "saver/SaverBody.h"

#include "framework/image/ImgBlock.h"
#include "framework/image/ImgDevice.h"
#include "framework/process/WinUtils.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/settings/Common1.h"
#include "framework/settings/InstallPaths.h"
#include "framework/settings/MiscProcs.h"
#include "platform/Process.h"
#include "platform/SignalRelay.h"
#include "platform/XsConfig.h"
#include "saver/PreviewPicture.h"
#include "saver/wConfig.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// What VorlaRun ends with: 1 when the player it started for the show failed.
int SaverStatus = 0;
} // namespace

int SaverMain(const std::string& commandLine) {
    Qssaver* session = SsCreate(commandLine);
    if (session == nullptr) return 0;
    SsSetShow(*session, StartShow);
    SsSetConfigure(*session, ShowConfig);
    SsSetPreviewPaint(*session, PaintPreview);
    SsSetInstall(*session, InstallSaver);
    SsRun(*session);
    SsFree(session);
    return SaverStatus;
}

void StartShow(Qssaver&) {
    // A data folder named in the settings holds its own player; without one, the player
    // installed beside this program plays the installed pictures.
    const std::string instFolder = ReadInstFolder();
    const std::string folder = ReadDataFolder();
    if (!DirExists(folder)) {
        ErrorBox(DataFolderMessage(folder));
        return;
    }
    const std::string player = (instFolder.empty() ? ProgramFolder() : folder) + PlayerFileName;
    // A desktop stops the saver by signalling VorlaRun; the full-screen player must follow.
    SignalRelayStart();
    // A player that ran and failed (it has said why, e.g. no usable display) fails the show.
    pid_t pid = 0;
    if (ProcStart({player}, folder, pid)) {
        const int status = ProcWait(pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) SaverStatus = 1;
    }
    SignalRelayStop();
}

void ShowConfig(Qssaver&) {
    RunConfigDialog();
}

void PaintPreview(Qssaver& session) {
    QownedImage held;
    Qimage& picture = held.img;
    ImgFromBlock(PreviewPicture, picture);
    ImgSmoothResize(picture, picture, session.Width, session.Height);
    ImgDraw(picture, session.PaintDC, 0, 0);
}

void InstallSaver(Qssaver&) {
    SsInstall(ProgramPath());
    // Where xscreensaver is the desktop's saver, it must also be told to run the installed hack.
    const std::string hack = InstalledHackPath();
    if (!XsDaemonInstalled() || access(hack.c_str(), X_OK) != 0) return;
    const std::string entry = XsHackEntry(hack, "Vorlatic Effect");
    if (entry.empty() || !XsInstallProgram(XsUserFile(), XsAppDefaultsFile, entry))
        std::fprintf(stderr, "VorlaRun: could not select the hack in %s\n", XsUserFile().c_str());
}
