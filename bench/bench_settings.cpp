// Settings benchmark: how the settings store's time grows with the size of its file.
//
// For a file of 5,000 keys (the baseline) and one of 100,000, each with one value besides the
// settings key, it times parsing and formatting the text, then what programs do with it:
// "start-up reads" are the reads the player makes at its start (data folder, first-run flag,
// frame delay, picker state, installation day), and "vorlaset" one value stored by a program
// that has read nothing before (lock, read, temporary file, fsync, rename), both from cold,
// as a program starts: each run meets its file under a new path. "one more write" is a
// further write of a program that has read the file already. Each line prints the time, the
// time per key and the ratio of that to the baseline's time per key: 1.0 means the time grows
// in proportion to the file, 20 would mean it grows with its square.
// Then a 100 MB file (100,000 keys of 1 kB values) against reading its bytes alone.
//   build/bench/bench/bench_settings [seconds per measurement, default 0.5]
#include "bench/BenchTiming.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const Root = "HKEY_LOCAL_MACHINE";

std::string SettingsText(int keys, size_t valueBytes) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vorlatic Effect\\1.0]\n"
                       "\"InstFolder\"=\"/opt/vorla/\"\n\"FirstRun\"=dword:00000000\n"
                       "\"FrameDelay\"=dword:00000014\n\"PicRndState\"=\"X..\"\n"
                       "\"InstDate\"=\"46000\"\n";
    const std::string value(valueBytes, 'v');
    for (int i = 0; i < keys; ++i)
        text += "\n[HKEY_LOCAL_MACHINE\\Software\\Bench\\Key " + std::to_string(i) +
                "]\n\"Value\"=\"" + value + "\"\n";
    return text;
}

void StartupReads() {
    ReadInstFolder();
    ReadFirstRun();
    ReadFrameDelay();
    RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "");
    RegGetStr(HKEY_LOCAL_MACHINE, SettingsKey, "InstDate", "");
}

void OneWrite() {
    std::string why;
    if (!RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, "PicRndState", "X.X", &why))
        std::fprintf(stderr, "bench_settings: %s\n", why.c_str());
}

// Settings folders under one temporary folder; each run of a cold measurement gets its own.
class Folders {
  public:
    Folders() {
        if (mkdtemp(base_) == nullptr) std::abort();
    }
    ~Folders() { std::filesystem::remove_all(base_); }
    // A new settings folder holding `text` as the local machine's file.
    std::string Make(const std::string& text) {
        const std::string folder = std::string(base_) + "/" + std::to_string(++count_);
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "/HKEY_LOCAL_MACHINE.reg", std::ios::binary) << text;
        return folder;
    }

  private:
    char base_[32] = "/tmp/bench-settings-XXXXXX";
    int count_ = 0;
};

// Best of a few cold runs of `work`, each on a fresh copy of the file. The copies are left to
// settle first, as a user's settings have (the store reads a file changed in the last seconds
// again at every call, in case it changes once more within the same time stamp).
double ColdTime(Folders& folders, const std::string& text, void (*work)()) {
    std::vector<std::string> copies;
    for (int run = 0; run < 3; ++run)
        copies.push_back(folders.Make(text));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double best = 1e30;
    for (const std::string& folder : copies) {
        setenv("VORLA_SETTINGS_DIR", folder.c_str(), 1);
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(end - start).count());
    }
    return best;
}

struct Figures {
    double parse, format, reads, vorlaset, write;
};

Figures Measure(Folders& folders, int keys) {
    const std::string text = SettingsText(keys, 16);
    QregTree tree;
    Figures f{};
    f.parse = TimeOf([&] { RegFileParse(text, Root, tree); });
    f.format = TimeOf([&] { RegFileFormat(tree, Root); });
    f.reads = ColdTime(folders, text, StartupReads);
    f.vorlaset = ColdTime(folders, text, OneWrite);
    f.write = TimeOf(OneWrite);
    return f;
}

void Line(const char* step, int keys, double seconds, double baselinePerKey) {
    const double perKey = seconds / keys;
    std::printf("%-16s %7d keys %10.3f ms %8.3f us/key | ratio to 5,000 keys %5.2f\n", step, keys,
                seconds * 1000, perKey * 1e6, perKey / baselinePerKey);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) budgetSeconds = std::atof(argv[1]);
    Folders folders;
    const int small = 5000;
    const int large = 100000;
    const Figures base = Measure(folders, small);
    const Figures big = Measure(folders, large);
    const struct {
        const char* step;
        double Figures::*field;
    } steps[] = {{"parse", &Figures::parse},
                 {"format", &Figures::format},
                 {"start-up reads", &Figures::reads},
                 {"vorlaset", &Figures::vorlaset},
                 {"one more write", &Figures::write}};
    for (const auto& s : steps) {
        Line(s.step, small, base.*s.field, base.*s.field / small);
        Line(s.step, large, big.*s.field, base.*s.field / small);
    }

    // 100 MB: what a program's settings cost against merely reading the file.
    const std::string text = SettingsText(large, 1000);
    const std::string file = folders.Make(text) + "/HKEY_LOCAL_MACHINE.reg";
    std::string bytes;
    std::string why;
    const double read = TimeOf([&] { TextFileRead(file, bytes, why); });
    const double reads = ColdTime(folders, text, StartupReads);
    const double vorlaset = ColdTime(folders, text, OneWrite);
    std::printf("%.0f MB file: reading its bytes %.1f ms; start-up reads %.1f ms (%.1f times "
                "the reading); vorlaset %.1f ms (%.1f times)\n",
                double(text.size()) / 1e6, read * 1000, reads * 1000, reads / read, vorlaset * 1000,
                vorlaset / read);
    return 0;
}
