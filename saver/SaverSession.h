// SaverSession: the screen-saver session. Turns the process command line into one mode (show,
// configure, preview, password, install) and calls the handler the program registered for
// it; also runs the preview window and installs the program as the screen saver. A mode that
// cannot do its work says why on standard error and gives the process a non-zero exit status.
//
// Main type: QsaverSession, the session record. One process serves one session:
//   QsaverSession* session = SsCreate(commandLine);   // nullptr: this program file already runs
//   if (session) { SsSetShow(*session, StartShow); ...; SsRun(*session); SsFree(session); }
//
// The command line is the program path followed by the arguments; a path holding blanks is
// enclosed in double quotation marks. The switch ("/x" or "-x") is looked for only after
// the program path, since every path on this platform holds "/".
#pragma once

#include "platform/DeviceContext.h"

#include <cstdint>
#include <string>

struct QsaverSession;
using SsHandler = void (*)(QsaverSession& session);

struct QsaverSession {
    std::string Command;      // whole command line, program path included
    unsigned long Wnd;        // number after the switch; configure: "Display Properties"
    unsigned long PreviewWnd; // the preview child window while the preview runs
    int32_t Width;            // preview area in pixels
    int32_t Height;
    XdcHandle PaintDC; // valid while OnPreviewPaint runs
    SsHandler OnShow;
    SsHandler OnPreviewOpen; // hooks around the preview window's life; the body sets none yet
    SsHandler OnPreviewPaint;
    SsHandler OnPreviewClose;
    SsHandler OnConfigure;
    SsHandler OnPassword;
    SsHandler OnInstall;
    SsHandler OnUninstall; // takes back what OnInstall did (switch U)
    int32_t ExitStatus;    // what the process ends with: 0, or 1 when the mode failed
};

// The parsed switch: letter (an ASCII capital when it was a letter) and number; a number
// beyond 32 bits reads as 0, no number.
struct QssSwitch {
    char Letter;
    uint32_t Number;
};

// Semaphore name of this program file: its full path in capitals, every character other
// than 0-9, A-Z and "_" replaced by "_".
std::string SsInstanceName();
// Command line of this process in the form SsParseSwitch reads (see above).
std::string SsCommandLine(int argc, char** argv);
QsaverSession* SsCreate(const std::string& command);
void SsFree(QsaverSession*& session);

void SsSetShow(QsaverSession& session, SsHandler handler);
void SsSetPreviewPaint(QsaverSession& session, SsHandler handler);
void SsSetConfigure(QsaverSession& session, SsHandler handler);
void SsSetInstall(QsaverSession& session, SsHandler handler);
void SsSetUninstall(QsaverSession& session, SsHandler handler);
// Says on standard error why the mode failed ("VorlaRun: " + why) and sets the exit status to 1.
void SsFail(QsaverSession& session, const std::string& why);
// Why no X display could be opened, for SsFail: DISPLAY unset, or the display that refused.
std::string SsNoDisplayReason();

QssSwitch SsParseSwitch(const std::string& text);
// Dispatches once on the switch; a handler's failure ends the dispatch, is said and sets the
// exit status.
void SsRun(QsaverSession& session);
// Covers the window `Wnd` with the preview window and paints it until it is gone; fails (SsFail)
// at once when there is no display or `Wnd` is no window or a root window.
void SsPreview(QsaverSession& session);
// Makes `path` the system's screen saver (see SsSystemIni) and marks the saver active.
void SsInstall(const std::string& path);
// The "system.ini" that SsInstall writes: in the settings folder.
std::string SsSystemIni();

// Messages of the preview window, as the X events map onto them.
enum SsMessage { SsMsgOther, SsMsgPaint, SsMsgDestroy, SsMsgClose, SsMsgQuit };
int32_t PreviewWndProc(unsigned long window, SsMessage message);
