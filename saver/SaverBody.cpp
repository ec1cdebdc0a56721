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
#include "saver/HackSelection.h"
#include "saver/PreviewPicture.h"
#include "saver/wConfig.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <vector>

namespace {

// The arguments with which a screen-saver daemon runs a hack: xscreensaver runs "--root",
// and its settings preview adds "--window-id 0x...". The show then belongs in the daemon's
// window.
bool IsWindowMode(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--root" || argument == "-root" || argument == "--window-id" ||
            argument == "-window-id")
            return true;
    }
    return false;
}

std::string UsageText() {
    return "Usage: VorlaRun [switch]\n"
           "The front-end of the Vorlatic Effect screen saver.\n"
           "\n"
           "  /s              run the show on the full screen\n"
           "  /c              open the speed dialog (also with no switch or an unknown one)\n"
           "  /p <window>     paint the preview into the X window of that decimal id\n"
           "  /d              make this program the screen saver; where xscreensaver is\n"
           "                  installed, add the hack to ~/.xscreensaver and select it\n"
           "  /u              take back what /d did to ~/.xscreensaver (run it before\n"
           "                  removing the package): the hack's entry goes, the earlier\n"
           "                  mode and selection return\n"
           "A switch may begin with \"-\" instead when the command line holds no \"/\".\n"
           "\n"
           "As a screen-saver daemon's hack, the show runs in a window the daemon owns:\n"
           "  --root, -root                  in $XSCREENSAVER_WINDOW, else the root window\n"
           "  --window-id N, -window-id N    in the window N (decimal, or hex with 0x)\n"
           "These run the player VorlaMain beside VorlaRun with the same arguments.\n"
           "\n"
           "  --help          print this text\n";
}

// Replaces VorlaRun by the player beside it, which draws into the daemon's window; the
// daemon's SIGTERM then reaches the show itself. Returns only when that failed.
int RunWindowMode(const std::vector<std::string>& arguments) {
    const std::string player = ProgramFolder() + PlayerFileName;
    std::vector<std::string> argv{player};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int error = ProcExec(argv);
    std::fprintf(stderr, "VorlaRun: cannot start the player \"%s\": %s\n", player.c_str(),
                 std::strerror(error));
    return 1;
}

} // namespace

int SaverStart(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        }
    }
    // Before the session: one daemon runs one hack per monitor, and none of them may be
    // refused as a second instance.
    if (IsWindowMode(arguments)) return RunWindowMode(arguments);
    return SaverMain(SsCommandLine(argc, argv));
}

int SaverMain(const std::string& commandLine) {
    Qssaver* session = SsCreate(commandLine);
    if (session == nullptr) return 0;
    SsSetShow(*session, StartShow);
    SsSetConfigure(*session, ShowConfig);
    SsSetPreviewPaint(*session, PaintPreview);
    SsSetInstall(*session, InstallSaver);
    SsSetUninstall(*session, UninstallSaver);
    SsRun(*session);
    const int status = session->ExitStatus;
    SsFree(session);
    return status;
}

void StartShow(Qssaver& session) {
    // The player is the one installed with this program; the data folder ("InstFolder", else
    // the installed pictures) is where it runs and finds data.dat.
    const std::string folder = ReadDataFolder();
    if (!DirExists(folder)) {
        ErrorBox(DataFolderMessage(folder));
        session.ExitStatus = 1;
        return;
    }
    const std::string player = ProgramFolder() + PlayerFileName;
    // A desktop stops the saver by signalling VorlaRun; the full-screen player must follow,
    // and it must end with VorlaRun however VorlaRun ends, or nobody could stop the show.
    SignalRelayStart();
    pid_t started = 0;
    if (ProcStartTied({player}, folder, started)) {
        // A player that ran and failed has said why (e.g. no usable display).
        const int status = ProcWait(started);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) session.ExitStatus = 1;
    } else {
        const int error = errno;
        ErrorBox("The player could not be started!\r\n\"" + player + "\": " + std::strerror(error));
        session.ExitStatus = 1;
    }
    SignalRelayStop();
}

void ShowConfig(Qssaver& session) {
    if (!RunConfigDialog()) SsFail(session, "cannot open the speed dialog: " + SsNoDisplayReason());
}

void PaintPreview(Qssaver& session) {
    QownedImage held;
    Qimage& picture = held.img;
    ImgFromBlock(PreviewPicture, picture);
    ImgSmoothResize(picture, picture, session.Width, session.Height);
    ImgDraw(picture, session.PaintDC, 0, 0);
}

void InstallSaver(Qssaver& session) {
    SsInstall(ProgramPath());
    std::printf("VorlaRun: %s is the screen saver in %s\n", ProgramPath().c_str(),
                SsSystemIni().c_str());
    // Where xscreensaver is the desktop's saver, it must also be told to run the installed hack.
    SelectInstalledHack(session);
}

void UninstallSaver(Qssaver& session) {
    UnselectInstalledHack(session);
}
