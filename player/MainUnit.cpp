#include "player/MainUnit.h"

#include "framework/process/WinUtils.h"
#include "framework/runtime/Basic.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/runtime/Trace.h"
#include "framework/settings/Common1.h"
#include "framework/settings/InstallPaths.h"
#include "framework/settings/MiscProcs.h"
#include "framework/settings/RegWrap.h"
#include "platform/HostWindow.h"
#include "platform/QuitSignal.h"
#include "platform/StopWatchdog.h"
#include "player/Common2.h"
#include "player/FancyText.h"
#include "player/LocalCache.h"
#include "player/LogPlace.h"
#include "player/MainLaunch.h"
#include "player/MainShow.h"
#include "player/PlayerOptions.h"
#include "player/PlayerState.h"
#include "player/ShowTarget.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

const char* const PlayerSemaphore = "Vorlatic Effect 1.0";
const char* const PromoPageUrl = VORLA_PROMO_URL;

namespace {

constexpr int32_t PromoEvery = 9; // days between promotional pages
const char* const LogName = "ErrorLog.txt";

bool LogStarted = false;

// How long a stop request may take before the watchdog ends the process.
constexpr int32_t StopGraceMs = 1000;

// The picker's progress as of the newest picture, for the watchdog's last words: the show
// thread may be stuck anywhere then, so the marks are taken while it still runs.
std::timed_mutex picksGuard;
std::string picksSnapshot;
bool picksTaken = false;

void SnapshotPicks() {
    std::string marks;
    CacheGetPicks(marks);
    std::lock_guard<std::timed_mutex> hold(picksGuard);
    picksSnapshot = marks;
    picksTaken = true;
}

void StoreSnapshotPicks() {
    std::unique_lock<std::timed_mutex> hold(picksGuard, std::chrono::milliseconds(100));
    if (hold.owns_lock() && picksTaken)
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", picksSnapshot);
}

// Decimal text as a number; 0 when it is not one.
int32_t NumberOr0(const std::string& text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Days from 1 January 1970 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void ShowLoop() {
    int32_t started = Player.Sequencer.Started;
    do {
        SeqStep();
        if (Player.Sequencer.Started != started) {
            started = Player.Sequencer.Started;
            SnapshotPicks();
        }
        PalStep();
        PlayerSleep(Player.FrameDelay);
        HandleInput();
    } while (!Player.Quit);
}

// One playback with the data folder checked; false when the show could not start.
bool PlayFromDataFolder(const std::vector<std::string>& args) {
    DataFolder = ReadDataFolder();
    if (!DirExists(DataFolder)) {
        ErrorBox(DataFolderMessage(DataFolder));
        return false;
    }
    Player.FirstRun = ReadFirstRun();
    FtSetFont("Tahoma");
    FtSetHeight(12);
    FtSetRange(16, 224);
    const QshowEnd end = RunPlayback(args);
    if (Player.FirstRun) WriteFirstRun(false);
    if (end == ShowNoScreen && !QuitSignalled())
        std::fprintf(stderr, "%s: cannot open the screen: %s\n", AppTitle().c_str(),
                     Player.Screen.Error.empty() ? "no usable display"
                                                 : Player.Screen.Error.c_str());
    return end == ShowPlayed || QuitSignalled();
}

// Tells the user why the pack gave no picture, once the screen is closed so that nothing
// hides the box.
void SayNoPictures(const std::string& problem) {
    if (QuitSignalled()) return;
    // A stop request while the box waits for its OK ends the player at once.
    QuitSignalRelease();
    ErrorBox("No pictures to show: " + problem + ".");
}

// The show in a window lent by a screen-saver daemon: one per window, so no marker.
int PlayInWindow(const Qtarget& target, const std::vector<std::string>& args) {
    ErrorBoxToStderr(true);
    Player.Screen.Host = target.Root ? HostRootWindow() : target.Id;
    if (Player.Screen.Host == 0) {
        std::fprintf(stderr, "%s: cannot open the display \"%s\"\n", AppTitle().c_str(),
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        return 1;
    }
    return PlayFromDataFolder(args) ? 0 : 1;
}

} // namespace

std::vector<std::string> PlayerArgs(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

int32_t DayNumber(int64_t when) {
    time_t seconds = time_t(when);
    tm local{};
    localtime_r(&seconds, &local);
    return int32_t(DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) -
                   DaysFromCivil(1899, 12, 30));
}

QshowEnd RunShow() {
    if (QuitSignalled() || !OpenScreen()) return ShowNoScreen;
    std::string problem;
    try {
        BlankScreen();
        InputReset(Player.Screen.Mouse);
        std::string state = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "");
        if (CacheLoad(DataFolder + "data.dat", ShowInterrupted)) {
            CacheRestorePicks(state);
            CacheSetSeed(uint32_t(Player.Sequencer.PickerSeed));
            SnapshotPicks();
            ShowLoop();
            // A lent window is about to vanish, and a stop request wants the player gone at
            // once: no fade there.
            if (!InWindow() && !QuitSignalled()) PalFadeOut();
            std::string marks;
            CacheGetPicks(marks);
            CacheFree();
            RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", marks);
        }
        problem = CacheProblem();
        CacheFree();
        CloseScreen();
    } catch (...) {
        CloseScreen();
        CacheFree();
        TraceException();
    }
    if (problem.empty()) return ShowPlayed;
    SayNoPictures(problem);
    return ShowNoPictures;
}

void WatchStops() {
    WatchdogStart(StoreSnapshotPicks, StopGraceMs);
}

void StartLog() {
    const std::string path = ChooseLogFile(ProgramFolder(), LogName);
    if (path.empty()) return;
    TraceSetFile(path);
    // The trace's first line keeps the name its readers know the display layer by.
    TraceStart("SDLWrapper");
    LogStarted = TraceActive();
}

void StopLog() {
    TraceStop();
    if (!InWindow()) OpenDocument(TraceFile());
    LogStarted = false;
}

void CheckPromoPage() {
    int32_t today = DayNumber(int64_t(std::time(nullptr)));
    int32_t installed = NumberOr0(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstDate", ""));
    if (installed == 0) {
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstDate", std::to_string(today));
        installed = today;
    }
    int32_t days = today - installed;
    if (days % PromoEvery == 0 && installed + 4 < today && PromoPageUrl[0] != 0)
        OpenWithRegistered(".html", "open", PromoPageUrl, true);
}

QshowEnd RunPlayback(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "log") StartLog();
    Player.FrameDelay = ReadFrameDelay();
    PlayerDelayOption(args, Player.FrameDelay);
    Player.FirstPicture = true;
    Player.Quit = false;
    SeqInit();
    PalInit();
    CaptionsInit();
    const QshowEnd end = RunShow();
    SeqDone();
    CaptionsDone();
    if (!InWindow()) CheckPromoPage();
    if (LogStarted) StopLog();
    return end;
}

int PlayerMain(const std::vector<std::string>& args) {
    Qtarget target;
    if (!ShowTargetParse(args, std::getenv("XSCREENSAVER_WINDOW"), target)) {
        std::fprintf(stderr, "%s: %s\n%s", AppTitle().c_str(), target.Error.c_str(),
                     ShowTargetUsage(AppTitle()).c_str());
        return 2;
    }
    if (target.Help) {
        std::fputs(ShowTargetUsage(AppTitle()).c_str(), stdout);
        return 0;
    }
    // From here on a SIGTERM is a request to end, even before the screen is open.
    QuitSignalCatch();
    WatchStops();
    if (target.Window) return PlayInWindow(target, args);
    if (SemExists(PlayerSemaphore)) return 0;
    // Create-or-fail: a 0 means another player took the marker first.
    SemHandle semaphore = SemCreate(PlayerSemaphore);
    if (semaphore == 0) return 0;
    bool played = PlayFromDataFolder(args);
    SemClose(semaphore);
    return played ? 0 : 1;
}
