// The registry store: one REGEDIT4 file per root, changed only by whole-file replacement
// under an exclusive lock on a separate, never-renamed lock file.
#include "platform/Registry.h"

#include "platform/FilePaths.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when the settings folder is a folder or does not exist yet.
std::string FolderProblem(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::string();
    return "The settings folder " + TextFileQuote(folder) + " is a file, not a folder";
}

bool MakeFolders(const std::string& path, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        why = TextFileQuote(path) + " is a file, not a folder";
        return false;
    }
    if (const std::string parent = FolderOf(path); parent != path && !MakeFolders(parent, why))
        return false;
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    why = "cannot create the folder " + TextFileQuote(path) + ": " + std::strerror(errno);
    return false;
}

bool ValidKeyPath(const std::string& path) {
    if (path.empty()) return true;
    if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string::npos)
        return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool ValidValueName(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

enum class Stored {
    Read,       // parsed, or no file yet
    Damaged,    // read but not understood
    Unreadable, // not read at all
};

// What stat() tells of a file; the same identity means the same bytes, once the file has
// settled (see LoadTree).
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
}

FileIdentity IdentityOf(const std::string& file) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return FileIdentity();
    return FileIdentity{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A file changed within the clock's granularity of our look at it may change again with the
// same time stamps (and, replaced, even the same inode): only an older one is settled.
bool Settled(const FileIdentity& identity) {
    return !identity.exists || time(nullptr) - identity.changed.tv_sec > 2;
}

// A root file as last read: who it was, a fingerprint of its bytes, and what they held.
struct ReadRoot {
    bool known = false; // read at least once
    FileIdentity identity;
    bool settled = false;
    size_t hash = 0; // of the bytes read
    Stored status = Stored::Read;
    std::string why; // Damaged or Unreadable: the file and the fault
    QregTree tree;   // empty unless Read
};

// Root files by path. Every accessor call reads its root again, several times a program; a
// file that has not changed since it was last read is not parsed again (a settled one is not
// even read), so that a large file costs one parse per program instead of one per call. Every
// thread of the program shares it (the stop watchdog's last words write while the show may
// read), so it is used under its guard only; it is never destroyed, so that no thread can meet
// it freed in the exit handlers.
struct RootCache {
    std::mutex guard;
    std::map<std::string, ReadRoot> roots;
};

RootCache& Cache() {
    static RootCache* const cache = new RootCache;
    return *cache;
}

size_t Fingerprint(const std::string& text) {
    return std::hash<std::string>()(text);
}

// Brings `root`, the cache's entry for `file`, up to what the file holds now.
void LoadTree(ReadRoot& root, const std::string& file, const std::string& rootName) {
    // Looked at before reading: a change in between makes the next look differ, never the
    // reverse.
    const FileIdentity identity = IdentityOf(file);
    const bool readable = root.known && root.status != Stored::Unreadable;
    if (readable && root.settled && root.identity == identity) return;
    std::string text;
    std::string why;
    const TextRead read = TextFileRead(file, text, why);
    const size_t hash = Fingerprint(text);
    const bool sameBytes = readable && read != TextRead::Refused &&
                           root.identity.exists == (read == TextRead::Done) && root.hash == hash;
    if (!sameBytes) {
        root = ReadRoot();
        root.status = read == TextRead::Refused ? Stored::Unreadable : Stored::Read;
        root.why = why;
        size_t line = 0;
        if (read == TextRead::Done && !RegFileParse(text, rootName, root.tree, &line)) {
            root.status = Stored::Damaged;
            root.why = TextFileQuote(file) + " is damaged: " +
                       (line == 0 ? std::string("it has no \"REGEDIT4\" header")
                                  : "line " + std::to_string(line) + " cannot be understood");
        }
    }
    root.known = true;
    root.identity = identity;
    root.settled = Settled(identity);
    root.hash = hash;
}

// What `use` makes of the tree as stored in `file` now, under the cache's guard.
template <class Use> auto WithTree(const std::string& file, const std::string& rootName, Use use) {
    RootCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.guard);
    ReadRoot& root = cache.roots[file];
    LoadTree(root, file, rootName);
    return use(root);
}

// Moves a damaged file to "<file>.damaged-<UTC time>-<pid>[-<n>]", never over another one.
bool MoveAside(const std::string& file, std::string& why) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm parts;
    gmtime_r(&now, &parts);
    strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
    std::string base = file + ".damaged-" + stamp + "-" + std::to_string(getpid());
    for (int n = 0; n < 100; ++n) {
        std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == ENOENT) return true;
        if (errno != EEXIST) break;
    }
    why = "cannot set the damaged " + TextFileQuote(file) + " aside: " + std::strerror(errno);
    return false;
}

// Runs `change` on the current tree under the root's lock and stores the result. A root file
// that is a symbolic link is read and replaced at the link's end.
// `lockWaitMs`: as RegStoreUpdateValue's.
template <class Change>
bool ModifyTree(uint32_t root, Change change, std::string& why,
                int32_t lockWaitMs = RegLockWaitForever) {
    const std::string file = RegRootFile(root);
    const std::string rootName = RegRootName(root);
    if (!MakeFolders(RegSettingsFolder(), why)) return false;
    const int lockFd = TextFileLock(file + ".lock", why, lockWaitMs);
    if (lockFd < 0) return false;
    std::string target;
    bool ok = TextFileTarget(file, target, why);
    // A copy: the cache's entry changes only once the file holds the change.
    ReadRoot stored = WithTree(file, rootName, [](const ReadRoot& current) { return current; });
    if (ok && stored.status == Stored::Unreadable) {
        why = stored.why;
        ok = false;
    }
    // Keep a damaged file for a human to look at instead of writing over it.
    if (ok && stored.status == Stored::Damaged) ok = MoveAside(target, why);
    if (ok) {
        change(stored.tree);
        const std::string text = RegFileFormat(stored.tree, rootName);
        ok = TextFileReplace(target, text, why);
        stored.status = Stored::Read;
        stored.why.clear();
        stored.identity = IdentityOf(file);
        stored.settled = false;
        stored.hash = Fingerprint(text);
    }
    {
        RootCache& cache = Cache();
        std::lock_guard<std::mutex> hold(cache.guard);
        if (ok)
            cache.roots[file] = std::move(stored);
        else
            cache.roots.erase(file);
    }
    TextFileUnlock(lockFd);
    return ok;
}

bool Refused(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

} // namespace

std::string RegRootName(uint32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    default:
        return std::string();
    }
}

std::string RegSettingsFolder() {
    std::string folder;
    if (const char* dir = getenv("VORLA_SETTINGS_DIR"); dir != nullptr && *dir != '\0') {
        folder = dir;
    } else if (const char* config = getenv("XDG_CONFIG_HOME");
               config != nullptr && config[0] == '/') {
        folder = std::string(config) + "/vorlatic-effect";
    } else {
        // Services and cron jobs may run without $HOME; the account database still knows it.
        folder = UserHomeFolder() + "/.config/vorlatic-effect";
    }
    return TrimDirSlash(folder);
}

std::string RegRootFile(uint32_t root) {
    return RegSettingsFolder() + "/" + RegRootName(root) + ".reg";
}

bool RegStoreOpenKey(uint32_t root, const std::string& path, bool create, std::string& why) {
    if (RegRootName(root).empty()) return Refused(why, "no such registry root");
    if (!ValidKeyPath(path)) return Refused(why, TextFileQuote(path) + " is not a valid key path");
    const bool exists = WithTree(RegRootFile(root), RegRootName(root), [&](const ReadRoot& stored) {
        return stored.status == Stored::Read && RegTreeHasKey(stored.tree, path);
    });
    if (exists) return true;
    if (!create) return Refused(why, "the key " + TextFileQuote(path) + " does not exist");
    return ModifyTree(
        root, [&](QregTree& t) { RegTreeAddKey(t, path); }, why);
}

bool RegStoreReadValue(uint32_t root, const std::string& path, const std::string& name,
                       QregValue& value) {
    if (RegRootName(root).empty()) return false;
    return WithTree(RegRootFile(root), RegRootName(root), [&](ReadRoot& stored) {
        const QregKey* key = RegTreeFindKey(stored.tree, path);
        const QregValue* found = key != nullptr ? RegKeyFindValue(*key, name) : nullptr;
        if (found != nullptr) value = *found;
        return found != nullptr;
    });
}

bool RegStoreWriteValue(uint32_t root, const std::string& path, const QregValue& value,
                        std::string& why) {
    if (RegRootName(root).empty()) return Refused(why, "no such registry root");
    if (!ValidKeyPath(path)) return Refused(why, TextFileQuote(path) + " is not a valid key path");
    if (!ValidValueName(value.name))
        return Refused(why, "the value name " + TextFileQuote(value.name) +
                                " holds a control character");
    return ModifyTree(
        root, [&](QregTree& t) { RegKeySetValue(RegTreeAddKey(t, path), value); }, why);
}

bool RegStoreUpdateValue(uint32_t root, const std::string& path, const std::string& name,
                         const std::function<QregValue(const QregValue* current)>& change,
                         std::string& why, int32_t lockWaitMs) {
    if (RegRootName(root).empty()) return Refused(why, "no such registry root");
    if (!ValidKeyPath(path)) return Refused(why, TextFileQuote(path) + " is not a valid key path");
    if (!ValidValueName(name))
        return Refused(why, "the value name " + TextFileQuote(name) + " holds a control character");
    return ModifyTree(
        root,
        [&](QregTree& t) {
            QregKey& key = RegTreeAddKey(t, path);
            QregValue next = change(RegKeyFindValue(key, name));
            next.name = name;
            RegKeySetValue(key, next);
        },
        why, lockWaitMs);
}

std::string RegRootProblem(uint32_t root) {
    if (RegRootName(root).empty()) return std::string();
    std::string why = FolderProblem(RegSettingsFolder());
    if (!why.empty()) return why;
    return WithTree(RegRootFile(root), RegRootName(root),
                    [](const ReadRoot& stored) { return stored.why; });
}
