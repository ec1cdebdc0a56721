// SaverSession: session, command-line grammar, dispatch and installation.
#include "saver/SaverSession.h"

#include "framework/process/ProcessControl.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/TextHelpers.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/XDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

SemHandle instanceSemaphore = 0;
bool busy = false;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the arguments begin: after the program path, which is enclosed in double quotation
// marks when it holds blanks.
size_t ArgumentsStart(const std::string& text) {
    if (!text.empty() && text[0] == '"') {
        const size_t close = text.find('"', 1);
        return close == std::string::npos ? text.size() : close + 1;
    }
    const size_t blank = text.find(' ');
    return blank == std::string::npos ? text.size() : blank;
}

void Dispatch(QsaverSession& session, char letter, uint32_t number) {
    switch (letter) {
    case 'S':
        if (session.OnShow) session.OnShow(session);
        break;
    case 'C':
    case 'L':
        if (session.OnConfigure) {
            // The connection stays open until the dialog has ended (SsRun closes it): an X
            // server resets when its last client leaves and meanwhile refuses connections, so
            // closing it here could keep the dialog from opening its own.
            session.Wnd = XdOpen() ? XdFindTopLevel("Display Properties") : 0;
            session.OnConfigure(session);
        }
        break;
    case 'P':
        if (session.OnPreviewPaint) {
            session.Wnd = number;
            if (session.Wnd != 0) SsPreview(session);
        }
        break;
    case 'A':
        if (session.OnPassword) {
            session.Wnd = number;
            session.OnPassword(session);
        }
        break;
    case 'D':
        if (session.OnInstall) session.OnInstall(session);
        break;
    case 'U':
        if (session.OnUninstall) session.OnUninstall(session);
        break;
    default:
        Dispatch(session, 'C', number);
        break;
    }
}

} // namespace

std::string SsInstanceName() {
    std::string name = ProgramPath();
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!IsDigit(c) && !(c >= 'A' && c <= 'Z') && c != '_') c = '_';
    }
    return name;
}

std::string SsCommandLine(int argc, char** argv) {
    std::string line = argc > 0 ? QuotePath(argv[0]) : std::string();
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    return line;
}

QsaverSession* SsCreate(const std::string& command) {
    try {
        const std::string name = SsInstanceName();
        if (SemExists(name)) return nullptr;
        // Create-or-fail closes the gap after SemExists in which two starts could both run.
        instanceSemaphore = SemCreate(name);
        if (instanceSemaphore == 0) return nullptr;
        auto* session = new QsaverSession{};
        session->Command = command;
        return session;
    } catch (...) {
        return nullptr;
    }
}

void SsFree(QsaverSession*& session) {
    SemClose(instanceSemaphore);
    instanceSemaphore = 0;
    delete session;
    session = nullptr;
}

void SsSetShow(QsaverSession& session, SsHandler handler) {
    session.OnShow = handler;
}
void SsSetPreviewPaint(QsaverSession& session, SsHandler handler) {
    session.OnPreviewPaint = handler;
}
void SsSetConfigure(QsaverSession& session, SsHandler handler) {
    session.OnConfigure = handler;
}
void SsSetInstall(QsaverSession& session, SsHandler handler) {
    session.OnInstall = handler;
}
void SsSetUninstall(QsaverSession& session, SsHandler handler) {
    session.OnUninstall = handler;
}

void SsFail(QsaverSession& session, const std::string& why) {
    std::fprintf(stderr, "VorlaRun: %s\n", why.c_str());
    session.ExitStatus = 1;
}

std::string SsNoDisplayReason() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return "no display (DISPLAY is not set)";
    return std::string("cannot open the display \"") + display + "\"";
}

QssSwitch SsParseSwitch(const std::string& text) {
    QssSwitch result{'C', 0};
    const size_t start = ArgumentsStart(text);
    size_t at = text.find('/', start);
    if (at == std::string::npos) at = text.find('-', start);
    if (at == std::string::npos || at + 1 >= text.size()) return result;
    char letter = text[at + 1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    result.Letter = letter;
    size_t i = at + 2;
    while (i < text.size() && !IsDigit(text[i]))
        ++i;
    // A number beyond 32 bits counts as none: wrapped, it could name any window at all,
    // the root window too.
    uint64_t number = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        number = number * 10u + static_cast<uint64_t>(text[i] - '0');
        if (number > UINT32_MAX) return result;
    }
    result.Number = static_cast<uint32_t>(number);
    return result;
}

void SsRun(QsaverSession& session) {
    if (busy) return;
    busy = true;
    const QssSwitch parsed = SsParseSwitch(session.Command);
    // A failing mode is said: whoever started the saver by hand, or the desktop's log, is told.
    try {
        Dispatch(session, parsed.Letter, parsed.Number);
    } catch (const std::exception& failure) {
        SsFail(session, failure.what());
    } catch (...) {
        SsFail(session, "the mode failed");
    }
    XdClose();
    busy = false;
}

std::string SsSystemIni() {
    return RegSettingsFolder() + "/system.ini";
}

void SsInstall(const std::string& path) {
    // The settings store creates the settings folder, which also holds "system.ini".
    RegPutStr(HKEY_CURRENT_USER, "\\Control Panel\\Desktop", "ScreenSaveActive", "1");
    // Paths here have no short form; the full path is what the desktop must start.
    IniWriteString(SsSystemIni(), "boot", "SCRNSAVE.EXE", path);
}
