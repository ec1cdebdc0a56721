// PackCommands: the command line of vorlapack.
#include "tools/PackTool.h"

#include "framework/photo/PhotoCache.h"
#include "framework/photo/PhotoConvert.h"
#include "tools/PackBuild.h"
#include "tools/PackCacheFill.h"
#include "tools/PackGuard.h"
#include "tools/PackMessages.h"
#include "tools/PackRead.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed to out with status 0 for --help, and to err with status 2 after a usage error. An option
// added to Allowed and Parse has to be added here by hand.
const char* const Usage =
    "usage: vorlapack build [--keep] [--strict] [--quiet] [--force] [--jobs N] [FLOW] [--] "
    "OUT.dat PATH...\n"
    "       vorlapack add [--keep] [--strict] [--quiet] [--jobs N] [FLOW] [--] PACK PATH...\n"
    "       vorlapack list PACK\n"
    "       vorlapack check PACK\n"
    "       vorlapack sheet [--force] [--] PACK OUT.png\n"
    "       vorlapack cache [--quiet] [--jobs N] [--size WxH] [--whole] [--] PATH...\n"
    "PATH is an image (PNG, JPEG, GIF, BMP, TGA, TIFF, WebP, HEIC, AVIF) or a folder of them.\n"
    "FLOW: --contrast (spread the grey levels), --smooth (calm fine textures), --dedupe (one\n"
    "picture of near-identical ones); the show uses all three on a folder.\n"
    "cache converts photos into the show's picture cache, so that it plays their folder at once:\n"
    "--size is the screen's size (1920x1080 unless given), --whole as \"fit whole photo\".\n";

constexpr int MaxJobs = 256;
// The screen a cache is filled for unless --size names another: the most common one.
constexpr PhotoFrame DefaultCacheFrame{1920, 1080, false};

// Status 2 marks a bad command line, apart from the 1 of work that failed (Fail). With an empty
// problem only the usage text is written.
int UsageError(std::FILE* err, const std::string& problem = "") {
    if (!problem.empty()) PackSay(err, problem);
    std::fputs(Usage, err);
    return 2;
}

int Fail(std::FILE* err, const std::string& message) {
    PackSay(err, message);
    return 1;
}

// The command line after the command's name: options anywhere until "--", then operands.
struct CommandLine {
    // In the order given. For build and add the first is the pack and the rest are its inputs.
    std::vector<std::string> operands;
    PackBuildOptions build;
    PhotoFrame frame = DefaultCacheFrame; // cache only
    bool help = false;
};

// The options each command takes.
bool Allowed(const std::string& command, const std::string& option) {
    // The only gate between a command and an option: Parse sets the flags without looking at the
    // command again. list and check reach the final false, so they take nothing but --help, which
    // Parse handles before asking here.
    const bool flow = option == "--contrast" || option == "--smooth" || option == "--dedupe";
    if (command == "build")
        return option == "--keep" || option == "--strict" || option == "--quiet" ||
               option == "--force" || option == "--jobs" || flow;
    if (command == "add")
        return option == "--keep" || option == "--strict" || option == "--quiet" ||
               option == "--jobs" || flow;
    if (command == "cache")
        return option == "--quiet" || option == "--jobs" || option == "--size" ||
               option == "--whole";
    if (command == "sheet") return option == "--force";
    return false;
}

// "WxH", each side 1..PhotoMaxSide.
bool ParseSize(const std::string& value, PhotoFrame& frame) {
    // For "1920x1080" the first strtol stops at the x and the second starts behind it and must
    // reach the terminator, so "1920x", "x1080" and "1920x1080px" are all refused.
    char* end = nullptr;
    const long width = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != 'x') return false;
    const char* rest = end + 1;
    const long height = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0') return false;
    // Tested while both are still long, so the narrowing below cannot change a value. `frame` is
    // untouched on failure.
    if (width < 1 || height < 1 || width > PhotoMaxSide || height > PhotoMaxSide) return false;
    frame.width = int32_t(width);
    frame.height = int32_t(height);
    return true;
}

// False with the problem for an unknown option or a bad value.
bool Parse(const std::string& command, const std::vector<std::string>& args, CommandLine& line,
           std::string& problem) {
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument are operands too, being shorter than two characters.
        // After "--" even "-a.jpg" is one.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
            continue;
        }
        // Accepted for every command. Parsing goes on, so a bad option later in the line still
        // ends in a usage error instead of the help.
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        std::string value;
        // Split at the first "=", so that "--jobs=4" and "--jobs 4" meet in the same code below.
        const size_t equals = arg.find('=');
        const bool joined = equals != std::string::npos;
        if (joined) {
            value = arg.substr(equals + 1);
            arg.erase(equals);
        }
        if (!Allowed(command, arg)) {
            problem = "unknown option " + PackQuote(args[i]) + " for " + command +
                      " (a file name that starts with - goes after --)";
            return false;
        }
        if (arg == "--jobs") {
            // The next argument is taken whatever it looks like: in "--jobs --quiet" the value is
            // "--quiet", which fails as a number. As the last argument, --jobs keeps an empty
            // value and is refused as well.
            if (!joined && i + 1 < args.size()) value = args[++i];
            char* end = nullptr;
            const long jobs = std::strtol(value.c_str(), &end, 10);
            // strtol reads "8x" as 8 and leaves `end` at the x, so the terminator test is what
            // refuses it. The range is checked before the cast to int.
            if (value.empty() || *end != '\0' || jobs < 1 || jobs > MaxJobs) {
                problem = "--jobs takes a number of threads from 1 to " + std::to_string(MaxJobs);
                return false;
            }
            line.build.jobs = int(jobs);
            continue;
        }
        if (arg == "--size") {
            if (!joined && i + 1 < args.size()) value = args[++i];
            if (!ParseSize(value, line.frame)) {
                problem = "--size takes the screen's width and height in pixels, as 1920x1080, "
                          "each from 1 to " +
                          std::to_string(PhotoMaxSide);
                return false;
            }
            continue;
        }
        // Only plain switches get this far, so "--quiet=1" is refused rather than its value
        // dropped.
        if (joined) {
            problem = "option " + arg + " takes no value";
            return false;
        }
        // Allowed has passed `arg`, so exactly one of these lines matches. With |= the others keep
        // what earlier arguments set, and a repeated option changes nothing.
        line.build.keep |= arg == "--keep";
        line.build.strict |= arg == "--strict";
        line.build.quiet |= arg == "--quiet";
        line.build.force |= arg == "--force";
        line.build.steps.stretch |= arg == "--contrast";
        line.build.steps.smooth |= arg == "--smooth";
        line.build.steps.dedupe |= arg == "--dedupe";
        line.frame.whole |= arg == "--whole";
    }
    // Checked after the loop so that the order of the options does not matter.
    if (line.build.keep && line.build.steps.Any()) {
        problem = "--contrast, --smooth and --dedupe work on the show's pictures, not with --keep";
        return false;
    }
    return true;
}

// Walks the records; `list` prints one line each. The exit status is 1 at the first record
// that cannot be read whole, and for a pack without any record.
int Walk(const std::string& pack, bool list, std::FILE* out, std::FILE* err) {
    int count = 0;
    std::string message;
    const bool sound = PackScan(
        pack,
        [&](int index, int64_t at, const QpipeHeader& header) {
            // For `check` the callback does nothing. Lines go straight to `out`, so those printed
            // before a failure stay printed. int64_t may be a plain long, hence the cast for %lld.
            if (list)
                std::fprintf(out, "%d offset %lld %dx%d %d-bit palette %d pixels %d\n", index,
                             static_cast<long long>(at), header.width, header.height,
                             header.bitsPerPixel, header.paletteSize, header.dataSize);
        },
        count, message);
    if (!sound) return Fail(err, message);
    if (!list) std::fprintf(out, "%s: %d records, all sound\n", PackQuote(pack).c_str(), count);
    return 0;
}

int Sheet(const std::string& pack, const std::string& png, bool force, std::FILE* err) {
    std::string message;
    std::vector<std::string> pages;
    if (!PackWriteSheet(pack, png, force, pages, message)) return Fail(err, message);
    // A notice, not a failure: it goes to `err` and the status stays 0.
    if (pages.size() > 1)
        PackSay(err, "the sheet has " + std::to_string(pages.size()) + " pages of up to " +
                         std::to_string(PackSheetPagePictures()) + " pictures: " +
                         PackQuote(pages.front()) + " to " + PackQuote(pages.back()));
    return 0;
}

} // namespace

int VorlapackMain(int argc, char** argv, std::FILE* out, std::FILE* err) {
    if (argc < 2) return UsageError(err);
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(Usage, out);
        return 0;
    }
    // Tested before the options are parsed, since Allowed refuses every option of a command it
    // does not know: a mistyped "biuld --keep" would otherwise be blamed on --keep.
    if (command != "build" && command != "add" && command != "list" && command != "check" &&
        command != "sheet" && command != "cache")
        return UsageError(err, "unknown command " + PackQuote(command));
    CommandLine line;
    std::string problem;
    if (!Parse(command, std::vector<std::string>(argv + 2, argv + argc), line, problem))
        return UsageError(err, problem);
    // Comes before the operands are counted, so "build --help" works without any.
    if (line.help) {
        std::fputs(Usage, out);
        return 0;
    }
    const std::vector<std::string>& operands = line.operands;
    if ((command == "build" || command == "add") && operands.size() >= 2) {
        // The one thing that tells add from build once both are in PackBuild.
        line.build.add = command == "add";
        return PackBuild(operands[0],
                         std::vector<std::string>(operands.begin() + 1, operands.end()), line.build,
                         err);
    }
    if ((command == "list" || command == "check") && operands.size() == 1)
        return Walk(operands[0], command == "list", out, err);
    if (command == "cache" && !operands.empty())
        return PackCacheFill(operands, PhotoCacheFolder(), line.frame, line.build, err);
    if (command == "sheet" && operands.size() == 2)
        return Sheet(operands[0], operands[1], line.build.force, err);
    // A known command with the wrong number of operands ends here, with the usage text alone.
    return UsageError(err);
}
