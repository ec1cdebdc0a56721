#include "player/FolderPictures.h"

#include "framework/pack/ShowPicture.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "platform/QuitSignal.h"
#include "player/MemoryPresenter.h"
#include "player/PlayerMain.h"
#include "player/PlayerState.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/SettingsDir.h"
#include "tests/support/TestKit.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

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
    options.cacheFolder = dir.File("cache");
    std::filesystem::create_directories(options.folder);
    return options;
}

// The file of the next picture the show gets, asked for as the show asks: once a frame.
std::string Next(QfolderPictures& pictures, Qrandom& random) {
    QownedImage picture;
    FolderTake take = FolderTake::Pending;
    EXPECT_TRUE(WaitFor(
        [&] {
            return (take = FolderNextPicture(pictures, random, picture.img)) != FolderTake::Pending;
        },
        HangMs));
    if (take != FolderTake::Ready) return "";
    EXPECT_EQ(picture.img.width, ShowWidth);
    EXPECT_EQ(picture.img.height, ShowHeight);
    return std::filesystem::path(pictures.Photos->Name(size_t(pictures.Picks.Last))).filename();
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
    for (const auto& [what, folderOptions, stored] :
         {std::tuple{"another folder", other, state},
          std::tuple{"damaged", options, "zz" + state.substr(2)},
          std::tuple{"cut short", options, state.substr(0, state.size() - 3)}}) {
        QfolderPictures pictures;
        OpenWalked(pictures, folderOptions, stored, random);
        EXPECT_TRUE(pictures.ShownBefore.empty()) << what;
    }
    // The state itself is taken: both shown, so a new round begins with every photo due.
    QfolderPictures pictures;
    OpenWalked(pictures, options, state, random);
    EXPECT_EQ(pictures.ShownBefore.size(), 2u);
    Next(pictures, random);
    EXPECT_EQ(std::count(pictures.Picks.Marks.begin(), pictures.Picks.Marks.end(), 'X'), 1);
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
        auto show = std::make_unique<Qplayer>();
        show->DataFolder = dir.Path() + "/";
        show->Screen.Output = std::make_unique<MemoryPresenter>(320, 240);
        TraceCapture trace;
        QuitSignalCatch();
        std::atomic<bool> seen{false};
        std::thread stopper([&] {
            seen = WaitFor([&] { return trace.Raw().find(until) != std::string::npos; }, HangMs);
            kill(getpid(), SIGTERM);
        });
        QplayerOptions options;
        options.Delay = 1;
        options.Images = images;
        RunPlayback(*show, options);
        stopper.join();
        QuitSignalCatch(); // clears the request
        QuitSignalRelease();
        EXPECT_TRUE(seen) << until << "\n" << trace.Raw();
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
    char folderHash[9];
    std::snprintf(folderHash, sizeof folderHash, "%08x", FolderNameHash(folder));
    EXPECT_EQ(state.substr(0, 8), folderHash);
    EXPECT_EQ(state.size(), 16u) << state;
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
