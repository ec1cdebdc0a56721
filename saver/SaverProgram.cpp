// SaverProgram: the handlers of VorlaRun.
#include "saver/SaverProgram.h"

#include "framework/image/ImgBlock.h"
#include "framework/image/ImgDevice.h"
#include "framework/process/ProcessControl.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/runtime/OptionTable.h"
#include "framework/runtime/Version.h"
#include "framework/settings/InstallPaths.h"
#include "framework/settings/SharedSettings.h"
#include "framework/settings/TextHelpers.h"
#include "platform/Process.h"
#include "platform/SignalRelay.h"
#include "saver/HackSelection.h"
#include "saver/PreviewPicture.h"
#include "saver/SettingsDialog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <vector>

namespace {

// What VorlaRun's own command line asks before any session exists. The switches themselves are
// read by the session (SsParseSwitch), which keeps their Windows spellings and rules.
struct QfrontOptions {
    bool WindowMode = false; // a screen-saver daemon's arguments: the show belongs in its window
    bool Help = false;
    bool Version = false;
};

using Row = Qoption<QfrontOptions>;

// A switch the session dispatches on; nothing to set before it.
bool SessionSwitch(QfrontOptions&, const std::string&, std::string&) {
    return true;
}

const std::vector<Row>& Table() {
    static const std::vector<Row> table = {
        {"/s", nullptr, "run the show on the full screen", SessionSwitch},
        {"/c", nullptr, "open the settings dialog (also with no switch or an unknown one)",
         SessionSwitch},
        {"/p", "<window>", "paint the preview into the X window of that decimal id", SessionSwitch},
        {"/d", nullptr,
         "make this program the screen saver; where xscreensaver is\n"
         "installed, add the hack to ~/.xscreensaver and select it",
         SessionSwitch},
        {"/u", nullptr,
         "take back what /d did to ~/.xscreensaver (run it before\n"
         "removing the package): the hack's entry goes, the earlier\n"
         "mode and selection return",
         SessionSwitch},
        // xscreensaver runs "--root", and its settings preview adds "--window-id 0x...".
        {"--root", nullptr, "in $XSCREENSAVER_WINDOW, else the root window",
         SetFlag(&QfrontOptions::WindowMode), "-root"},
        {"--window-id", "N", "in the window N (decimal, or hex with 0x)",
         SetFlag(&QfrontOptions::WindowMode), "-window-id"},
        {"--help", nullptr, "print this text (so does the switch /h)",
         SetFlag(&QfrontOptions::Help)},
        {"--version", nullptr, "print the version", SetFlag(&QfrontOptions::Version)},
    };
    return table;
}

// Rows first to last in the usage: the session's switches, the daemon's options, the rest.
std::string Rows(size_t first, size_t last) {
    const std::vector<Row> part(Table().begin() + long(first), Table().begin() + long(last));
    return OptionsUsage(part);
}

std::string UsageText(const std::string& program) {
    return "Usage: " + program +
           " [switch]\n"
           "The front-end of the Vorlatic Effect screen saver.\n"
           "\n" +
           Rows(0, 5) +
           "A switch may begin with \"-\" instead when the command line holds no \"/\".\n"
           "\n"
           "As a screen-saver daemon's hack, the show runs in a window the daemon owns:\n" +
           Rows(5, 7) +
           "These run the player VorlaMain beside VorlaRun with the same arguments.\n"
           "\n" +
           Rows(7, Table().size());
}

// The front end's own options, wherever they stand among the arguments; anything else is the
// session's to read. A value the daemon's option takes is the daemon's business (the player
// checks it).
QfrontOptions FrontOptions(const std::vector<std::string>& arguments) {
    QfrontOptions options;
    std::string unused;
    for (const std::string& argument : arguments) {
        const Row* row = OptionFind(Table(), argument);
        if (row != nullptr && argument[0] == '-') row->Set(options, "", unused);
    }
    return options;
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
    const QfrontOptions options = FrontOptions(arguments);
    const std::string path = argc > 0 && argv[0] != nullptr ? argv[0] : "VorlaRun";
    const std::string program = path.substr(path.rfind('/') + 1);
    // The switch grammar takes an unknown letter for the dialog; H (/h, -h, -help) is the help
    // a user asks for, and needs no session: it prints even while the dialog is open.
    if (options.Help || SsParseSwitch(SsCommandLine(argc, argv)).Letter == 'H') {
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::fputs(VersionLine(program).c_str(), stdout);
        return 0;
    }
    // Before the session: one daemon runs one hack per monitor, and none of them may be
    // refused as a second instance.
    if (options.WindowMode) return RunWindowMode(arguments);
    return SaverMain(SsCommandLine(argc, argv));
}

int SaverMain(const std::string& commandLine) {
    QsaverSession* session = SsCreate(commandLine);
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

void StartShow(QsaverSession& session) {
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

void ShowConfig(QsaverSession& session) {
    if (!RunConfigDialog())
        SsFail(session, "cannot open the settings dialog: " + SsNoDisplayReason());
}

void PaintPreview(QsaverSession& session) {
    QownedImage held;
    Qimage& picture = held.img;
    ImgFromBlock(PreviewPicture, picture);
    ImgSmoothResize(picture, picture, session.Width, session.Height);
    ImgDraw(picture, session.PaintDC, 0, 0);
}

void InstallSaver(QsaverSession& session) {
    // What a Linux desktop acts on comes first: xscreensaver told to run the installed hack.
    SelectInstalledHack(session);
    SsInstall(ProgramPath());
    std::printf("VorlaRun: also noted %s as the screen saver in %s and the settings "
                "(a record of this program's own; no Linux desktop reads it)\n",
                ProgramPath().c_str(), SsSystemIni().c_str());
}

void UninstallSaver(QsaverSession& session) {
    UnselectInstalledHack(session);
}
