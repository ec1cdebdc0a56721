// PictureSource: the choice of the show's pictures, and the quick look for one picture.
#include "framework/settings/PictureSource.h"

#include "framework/runtime/Sha256.h"
#include "framework/settings/InstallPaths.h"
#include "framework/settings/SharedSettings.h"
#include "platform/FolderWalk.h"
#include "platform/XsConfig.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <utility>

namespace {

// The file name extensions of the formats the picture decoder reads.
constexpr const char* PictureExtensions[] = {"png", "jpg",  "jpeg", "jpe",  "gif",  "bmp", "tga",
                                             "tif", "tiff", "webp", "heic", "heif", "avif"};

bool HasPictureExtension(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot == name) return false;
    for (const char* extension : PictureExtensions)
        if (strcasecmp(dot + 1, extension) == 0) return true;
    return false;
}

// Whether a file that could be a picture lies anywhere below `folder`: the show's own walk,
// which passes over what cannot be read and never lists a folder twice, stopped at the first.
bool HoldsPicture(const std::string& folder) {
    FolderWalk walk(folder);
    FolderEntry entry;
    while (walk.Next(entry))
        if (entry.problem.empty() && HasPictureExtension(entry.path.c_str()) &&
            access(entry.path.c_str(), R_OK) == 0)
            return true;
    return false;
}

} // namespace

std::string PictureFolderProblem(const std::string& folder) {
    // xscreensaver also takes the address of a web feed here.
    if (folder.find("://") != std::string::npos)
        return "it is a web address, and the show plays only folders";
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0)
        return errno == ENOENT
                   ? "the folder does not exist"
                   : std::string("the folder cannot be reached: ") + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return std::string("the folder cannot be read: ") + std::strerror(errno);
    closedir(dir);
    if (!HoldsPicture(folder)) return "the folder holds no pictures";
    return "";
}

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// "~" and "~/..." as the shell reads them; "~user" is left as written.
std::string ExpandHome(const std::string& folder, const std::string& home) {
    if (folder == "~" || folder.rfind("~/", 0) == 0) return home + folder.substr(1);
    return folder;
}

// The base directory rules: an unset, empty or relative $XDG_DATA_HOME means ~/.local/share.
std::string UserDataFolder(const std::string& home) {
    const char* data = std::getenv("XDG_DATA_HOME");
    return data != nullptr && data[0] == '/' ? std::string(data) : home + "/.local/share";
}

} // namespace

bool PutThereByAnInstall(const std::string& path) {
    std::ifstream record(path + ".sha256");
    std::string recorded;
    if (!(record >> recorded)) return false;
    std::string sum;
    return Sha256OfFile(path, sum) && sum == recorded;
}

PictureSource ChoosePictureSource(const PictureSourceInputs& inputs) {
    PictureSource source;
    // True, with the choice made, when the folder works; else the reason goes to the trace.
    auto tryFolder = [&](PictureOrigin origin, const std::string& what, const std::string& folder) {
        if (folder.empty()) return false;
        const std::string problem = PictureFolderProblem(folder);
        if (!problem.empty()) {
            source.trace.push_back("Pictures not taken from " + what + " " + Quoted(folder) + ": " +
                                   problem);
            return false;
        }
        source.origin = origin;
        source.path = folder;
        source.trace.push_back("Pictures from " + what + " " + Quoted(folder));
        return true;
    };
    if (tryFolder(PictureOrigin::Option, "--images", inputs.imagesOption) ||
        tryFolder(PictureOrigin::Settings, "ImageFolder", inputs.settingsFolder))
        return source;
    if (!inputs.xscreensaverError.empty()) {
        source.trace.push_back("Pictures not taken from xscreensaver's settings: " +
                               inputs.xscreensaverError);
    } else if (const auto folder = XsImageFolder(inputs.xscreensaverText)) {
        if (tryFolder(PictureOrigin::XScreenSaver, "xscreensaver's imageDirectory",
                      ExpandHome(*folder, inputs.home)))
            return source;
    }
    // A pack of the user's that is absent is the usual case, not worth a line.
    struct stat info {};
    if (!inputs.userPack.empty() && stat(inputs.userPack.c_str(), &info) == 0) {
        // A per-user install puts its pack where the user's own goes; that one is the
        // installed pack, which "InstFolder" may replace.
        const std::string problem = !S_ISREG(info.st_mode) ? "it is not a regular file"
                                    : access(inputs.userPack.c_str(), R_OK) != 0
                                        ? std::string("it cannot be read: ") + std::strerror(errno)
                                    : PutThereByAnInstall(inputs.userPack)
                                        ? "it is the pack an install put there"
                                        : "";
        if (problem.empty()) {
            source.origin = PictureOrigin::UserPack;
            source.path = inputs.userPack;
            source.trace.push_back("Pictures from the user's pack " + Quoted(inputs.userPack));
            return source;
        }
        source.trace.push_back("Pictures not taken from the user's pack " +
                               Quoted(inputs.userPack) + ": " + problem);
    }
    source.origin = PictureOrigin::InstalledPack;
    source.path = inputs.installedPack;
    source.trace.push_back("Pictures from the installed pack " + Quoted(inputs.installedPack));
    return source;
}

PictureSourceInputs CurrentPictureSourceInputs(const std::string& imagesOption) {
    PictureSourceInputs inputs;
    inputs.imagesOption = imagesOption;
    inputs.settingsFolder = ReadImageFolder();
    const std::string userFile = XsUserFile();
    if (!XsReadUserFile(userFile, inputs.xscreensaverText, inputs.xscreensaverError))
        inputs.xscreensaverText.clear();
    // ~/.xscreensaver lies in the home folder by definition.
    inputs.home = std::filesystem::path(userFile).parent_path().string();
    inputs.userPack = UserDataFolder(inputs.home) + "/vorlatic-effect/data.dat";
    inputs.installedPack = ReadDataFolder() + "data.dat";
    return inputs;
}
