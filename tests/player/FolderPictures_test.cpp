#include "player/FolderPictures.h"

#include "framework/pack/ShowPicture.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "platform/QuitSignal.h"
#include "player/MemoryPresenter.h"
#include "player/PlayerMain.h"
#include "player/PlayerState.h"
#include "tests/support/BlockedStore.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SettingsDir.h"
#include "tests/support/TestKit.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace {

// Long enough for any conversion: a hang, not a speed limit.
constexpr int HangMs = 60000;

std::string Png(const std::string& path, int seed) {
    EXPECT_TRUE(SaveVips(Waves(320, 240, seed), path, VipsPng));
    return path;
}

PhotoFolderOptions Options(const TempDir& dir) {
    PhotoFolderOptions options;
    options.folder = dir.File("photos");
    options.frame = {ShowWidth, ShowHeight, false};
    options.cacheFolder = dir.File("cache");
    std::filesystem::create_directories(options.folder);
    return options;
}

// The file of the next picture the show gets, asked for as the show asks: once a frame; each
// ready picture claimed in `shared` when given, as the player claims it in the settings.
std::string Next(QfolderPictures& pictures, Qrandom& random, std::string* shared = nullptr) {
    QownedImage picture;
    FolderTake take = FolderTake::Pending;
    const auto claim = [&](size_t index) {
        if (shared == nullptr) return true;
        std::string merged;
        const bool free = FolderClaim(pictures, index, *shared, merged);
        *shared = merged;
        return free;
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            return (take = FolderNextPicture(pictures, random, picture.img, claim)) !=
                   FolderTake::Pending;
        },
        HangMs));
    if (take != FolderTake::Ready) return "";
    EXPECT_EQ(picture.img.width, ShowWidth);
    EXPECT_EQ(picture.img.height, ShowHeight);
    return std::filesystem::path(pictures.Photos->Name(size_t(pictures.Shown))).filename();
}

// The hash that stored states used to key names by: 32-bit FNV-1a.
uint32_t OldNameHash(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

std::string OldHashText(uint32_t hash) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// The names a stored state holds: after the folder's hash (16 digits) and the round (8), 16
// digits each.
size_t NamesIn(const std::string& state) {
    return (state.size() - 24) / 16;
}

void OpenWalked(QfolderPictures& pictures, const PhotoFolderOptions& options,
                const std::string& state, Qrandom& random) {
    FolderOpen(pictures, options, state, 0, random);
    ASSERT_TRUE(WaitFor([&] { return pictures.Photos->FirstWalkDone(); }, HangMs));
}

// The round of a folder: each photo once before any repeats, the round kept over a restart
// (the photos shown before it do not come again in it), a photo added meanwhile joining it.
TEST(FolderPictures, EachPhotoOnceBeforeRepeatsAndTheRoundOutlivesARestart) {
    TempDir dir;
    const PhotoFolderOptions options = Options(dir);
    for (int seed : {1, 2, 3})
        Png(options.folder + "/p" + std::to_string(seed) + ".png", seed);
    Qrandom random{12345};
    std::set<std::string> before;
    std::string state;
    {
        QfolderPictures pictures;
        OpenWalked(pictures, options, "", random);
        before.insert(Next(pictures, random));
        before.insert(Next(pictures, random));
        state = FolderGetState(pictures);
    }
    ASSERT_EQ(before.size(), 2u);
    Png(options.folder + "/p4.png", 4);

    QfolderPictures pictures;
    OpenWalked(pictures, options, state, random);
    std::set<std::string> rest = {Next(pictures, random), Next(pictures, random)};
    std::set<std::string> expected = {"p1.png", "p2.png", "p3.png", "p4.png"};
    for (const std::string& name : before)
        expected.erase(name);
    EXPECT_EQ(rest, expected);
    std::set<std::string> round;
    for (int i = 0; i < 4; ++i)
        round.insert(Next(pictures, random));
    EXPECT_EQ(round.size(), 4u) << "a photo came again before every one was shown";
}

// The show converts only what it is about to show: the photo it shows and the few it picked
// ahead, never the whole folder.
TEST(FolderPictures, TheShowConvertsOnlyThePhotosItIsAboutToShow) {
    TempDir dir;
    const PhotoFolderOptions options = Options(dir);
    for (int seed = 0; seed < 12; ++seed)
        Png(options.folder + "/p" + std::to_string(seed) + ".png", seed);
    Qrandom random{31};
    QfolderPictures pictures;
    OpenWalked(pictures, options, "", random);
    EXPECT_TRUE(InodesIn(options.cacheFolder).empty()) << "the walk converted photos";
    const std::set<std::string> shown = {Next(pictures, random), Next(pictures, random)};
    EXPECT_EQ(shown.size(), 2u);
    // The two shown and at most three picked ahead.
    EXPECT_LE(InodesIn(options.cacheFolder).size(), 5u);
}

// Progress stored for another folder, or damaged, starts a fresh round.
TEST(FolderPictures, StateOfAnotherFolderOrDamagedIsIgnored) {
    TempDir dir;
    const PhotoFolderOptions options = Options(dir);
    for (int seed : {1, 2})
        Png(options.folder + "/p" + std::to_string(seed) + ".png", seed);
    Qrandom random{99};
    std::string state;
    {
        QfolderPictures pictures;
        OpenWalked(pictures, options, "", random);
        Next(pictures, random);
        Next(pictures, random);
        state = FolderGetState(pictures);
    }
    PhotoFolderOptions other = options;
    other.folder = dir.File("other");
    std::filesystem::create_directories(other.folder);
    std::filesystem::copy(options.folder, other.folder);
    // The form stored before names had 64-bit hashes: the folder's and two names' 32-bit ones.
    const std::string oldForm = OldHashText(OldNameHash(options.folder)) +
                                OldHashText(OldNameHash(options.folder + "/p1.png")) +
                                OldHashText(OldNameHash(options.folder + "/p2.png"));
    for (const auto& [what, folderOptions, stored] :
         {std::tuple{"another folder", other, state},
          std::tuple{"damaged", options, "zz" + state.substr(2)},
          std::tuple{"cut short", options, state.substr(0, state.size() - 3)},
          std::tuple{"older form", options, oldForm},
          std::tuple{"older form, one name", options, oldForm.substr(0, 16)}}) {
        QfolderPictures pictures;
        OpenWalked(pictures, folderOptions, stored, random);
        EXPECT_TRUE(pictures.ShownBefore.empty()) << what;
        EXPECT_EQ(Next(pictures, random).empty(), false) << what;
        EXPECT_EQ(NamesIn(FolderGetState(pictures)), 1u) << what;
    }
    // The state itself is taken: both shown, so a new round begins with every photo due.
    QfolderPictures pictures;
    OpenWalked(pictures, options, state, random);
    EXPECT_EQ(pictures.ShownBefore.size(), 2u);
    Next(pictures, random);
    EXPECT_EQ(NamesIn(FolderGetState(pictures)), 1u);
}

// Two names whose 32-bit hashes are one (the hash stored states used to key names by) are still
// two photos to the round: over four starts that show one photo each, both are shown in the
// first two starts and again in the next two.
TEST(FolderPictures, NamesOfOneOld32BitHashAreKeptApart) {
    TempDir dir;
    const PhotoFolderOptions options = Options(dir);
    std::unordered_map<uint32_t, int> numberOf;
    std::string first, second;
    for (int number = 0; first.empty(); ++number) {
        const std::string name = "photo" + std::to_string(number) + ".png";
        const auto [at, fresh] = numberOf.emplace(OldNameHash(options.folder + "/" + name), number);
        if (fresh) continue;
        first = "photo" + std::to_string(at->second) + ".png";
        second = name;
    }
    Png(options.folder + "/" + first, 1);
    Png(options.folder + "/" + second, 2);
    Qrandom random{4242};
    std::string state;
    std::vector<std::string> shown;
    for (int start = 0; start < 4; ++start) {
        QfolderPictures pictures;
        OpenWalked(pictures, options, state, random);
        shown.push_back(Next(pictures, random));
        state = FolderGetState(pictures);
    }
    const std::set<std::string> both = {first, second};
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.begin() + 2), both);
    EXPECT_EQ(std::set<std::string>(shown.begin() + 2, shown.end()), both);
}

// Two shows of one folder sharing the stored state (one per monitor): together they show each
// photo once per round, a show that finds a photo taken by the other picks another, and a show
// joins the round the other began.
TEST(FolderPictures, ShowsSharingTheStateShowEachPhotoOncePerRoundTogether) {
    TempDir dir;
    const PhotoFolderOptions options = Options(dir);
    for (int seed : {1, 2, 3})
        Png(options.folder + "/p" + std::to_string(seed) + ".png", seed);
    Qrandom randomA{7}, randomB{7};
    QfolderPictures a, b;
    // The same seed and the same start: alone, both would pick the same photos.
    OpenWalked(a, options, "", randomA);
    OpenWalked(b, options, "", randomB);
    std::string shared;
    std::vector<std::string> shown;
    for (int take = 0; take < 6; ++take)
        shown.push_back(take % 2 == 0 ? Next(a, randomA, &shared) : Next(b, randomB, &shared));
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.begin() + 3).size(), 3u);
    EXPECT_EQ(std::set<std::string>(shown.begin() + 3, shown.end()).size(), 3u);
    // What either would store now holds the other's progress too.
    EXPECT_EQ(FolderMerge(a, shared), FolderMerge(b, shared));
    EXPECT_EQ(a.Round, b.Round);
}

// The player's show on a folder, and on the pack when the folder gives nothing: the trace says
// which, and the picker's progress goes to the matching settings value only.
class FolderShow : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const char* value = getenv(name);
            saved.emplace_back(name, value != nullptr ? value : "");
            setenv(name, dir.Path().c_str(), 1);
        }
        WritePack(dir.File("data.dat"),
                  {SoundRecord(1, 640, 480), SoundRecord(2, 640, 480), SoundRecord(3, 640, 480)});
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
    }

    // Plays until the trace holds `until`, then sends a stop request.
    std::string Play(const std::string& images, const std::string& until) {
        return PlayWhile(images, std::make_unique<MemoryPresenter>(320, 240), [&](auto& trace) {
            return WaitFor([&] { return trace.Raw().find(until) != std::string::npos; }, HangMs);
        });
    }

    // Plays on `output` while `watch` (given the trace) runs beside the show, then sends a stop
    // request; `watch` says whether it saw what it waited for.
    std::string PlayWhile(const std::string& images, std::unique_ptr<Qpresenter> output,
                          const std::function<bool(const TraceCapture&)>& watch) {
        auto show = std::make_unique<Qplayer>();
        show->DataFolder = dir.Path() + "/";
        show->Screen.Output = std::move(output);
        TraceCapture trace;
        QuitSignalCatch();
        std::atomic<bool> seen{false};
        std::thread stopper([&] {
            seen = watch(trace);
            kill(getpid(), SIGTERM);
        });
        QplayerOptions options;
        options.Delay = 1;
        options.Images = images;
        RunPlayback(*show, options);
        stopper.join();
        QuitSignalCatch(); // clears the request
        QuitSignalRelease();
        EXPECT_TRUE(seen) << trace.Raw();
        return trace.Raw();
    }

    SettingsDir settings;
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(FolderShow, PlaysTheFolderAndKeepsThePacksProgressApart) {
    const std::string folder = dir.File("photos");
    std::filesystem::create_directories(folder);
    Png(folder + "/p1.png", 1);
    const std::string trace = Play(folder, "Photo \"" + folder + "/p1.png\"");
    EXPECT_NE(trace.find("Pictures from --images \"" + folder + "\""), std::string::npos);
    EXPECT_EQ(trace.find("ImgCount="), std::string::npos) << "the pack was read";
    EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "none"), "none");
    const std::string state = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "FolderRndState", "");
    char folderHash[17];
    std::snprintf(folderHash, sizeof folderHash, "%016llx",
                  static_cast<unsigned long long>(FolderNameHash(folder)));
    EXPECT_EQ(state.substr(0, 16), folderHash);
    EXPECT_EQ(state.size(), 16u + 8u + 16u) << state;
}

// Two shows of one folder that start together (one per monitor) and stop after their first
// photo: they show different photos, and the stored state keeps both.
TEST_F(FolderShow, TwoShowsStartingTogetherShowDifferentPhotosAndKeepBoth) {
    const std::string folder = dir.File("photos");
    std::filesystem::create_directories(folder);
    for (int seed : {1, 2, 3, 4})
        Png(folder + "/p" + std::to_string(seed) + ".png", seed);
    std::unique_ptr<Qplayer> shows[2] = {std::make_unique<Qplayer>(), std::make_unique<Qplayer>()};
    TraceCapture trace;
    for (auto& show : shows) {
        show->Choice.origin = PictureOrigin::Option;
        show->Choice.path = folder;
        show->Screen.Width = 640;
        show->Screen.Height = 360;
        show->Random.Seed = 5;
        ASSERT_TRUE(StartPictures(*show));
    }
    std::set<std::string> shown;
    for (auto& show : shows) {
        QownedImage picture;
        QpictureSuits suits;
        ASSERT_TRUE(WaitFor([&] { return TakeShowPicture(*show, picture.img, suits); }, HangMs));
        // A photo is never turned, and gets no caption unless every picture gets one.
        EXPECT_FALSE(suits.Turn);
        EXPECT_FALSE(suits.Caption);
        const QfolderPictures& pictures = static_cast<FolderSource&>(*show->Source).Pictures();
        shown.insert(pictures.Photos->Name(size_t(pictures.Shown)));
    }
    for (auto& show : shows)
        StorePicks(*show);
    EXPECT_EQ(shown.size(), 2u) << "both monitors showed the same photo\n" << trace.Raw();
    const std::string state = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "FolderRndState", "");
    EXPECT_EQ(state.size(), 16u + 8u + 2 * 16u) << state;
    for (auto& show : shows)
        StopPictures(*show);
}

// An output that counts the palette's changes where another thread can read them.
class FlowCounter : public MemoryPresenter {
  public:
    using MemoryPresenter::MemoryPresenter;
    void SetPalette(const Qpalette& colours) override {
        if (std::memcmp(colours.bytes, Palette().bytes, sizeof colours.bytes) != 0) ++changes;
        MemoryPresenter::SetPalette(colours);
    }
    std::atomic<int64_t> changes{0};
};

// Another program holds the settings lock while the show claims its photo: the photo is shown
// and the colours go on flowing all the same, and the claim lands in the stored state once the
// lock is free.
TEST_F(FolderShow, ALockHeldElsewhereNeitherStopsTheFlowNorLosesTheClaim) {
    const std::string folder = dir.File("photos");
    std::filesystem::create_directories(folder);
    const std::string photo = Png(folder + "/p1.png", 1);
    // The key exists and the day is noted, as after a first run: nothing but the photo's claim
    // asks for the lock while the show runs.
    RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstDate",
              std::to_string(DayNumber(int64_t(std::time(nullptr)))));
    auto output = std::make_unique<FlowCounter>(320, 240);
    FlowCounter& flow = *output;
    std::optional<HeldLock> lock(std::in_place, settings.File("HKEY_LOCAL_MACHINE.reg.lock"));
    ASSERT_TRUE(lock->Held());
    const std::string trace = PlayWhile(folder, std::move(output), [&](const TraceCapture& trace) {
        const bool shown = WaitFor(
            [&] { return trace.Raw().find("Photo \"" + photo + "\"") != std::string::npos; },
            HangMs);
        const int64_t changes = flow.changes;
        const bool flowing = shown && WaitFor([&] { return flow.changes > changes + 100; }, HangMs);
        lock.reset();
        return shown && flowing;
    });
    EXPECT_NE(trace.find("Settings not stored: cannot lock"), std::string::npos) << trace;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(FolderNameHash(photo)));
    const std::string state = RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "FolderRndState", "");
    EXPECT_EQ(state.size(), 16u + 8u + 16u) << state;
    EXPECT_EQ(state.substr(24), hash) << state;
}

TEST_F(FolderShow, AFolderWithoutPicturesFallsBackToThePackWithATraceLine) {
    const std::string missing = dir.File("missing");
    const std::string undecodable = dir.File("undecodable");
    std::filesystem::create_directories(undecodable);
    std::ofstream(undecodable + "/broken.png") << "not a picture at all";
    struct Case {
        std::string folder, line;
    };
    for (const Case& c :
         {Case{missing, "Pictures not taken from --images \"" + missing + "\""},
          Case{undecodable, "No picture found in the folder \"" + undecodable + "\"; the pack"}}) {
        RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "");
        const std::string trace = Play(c.folder, "ImgCount=3");
        EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "").size(), 3u)
            << c.folder;
        EXPECT_EQ(RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "FolderRndState", "none"), "none");
    }
}

} // namespace
