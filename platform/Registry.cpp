// The registry store: one REGEDIT4 file per root, changed only by whole-file replacement
// under an exclusive lock on a separate, never-renamed lock file.
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadWholeFile(const std::string& path, std::string& text, bool& exists) {
    text.clear();
    exists = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    exists = true;
    char buf[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool MakeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool MayReadWrite(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

// Full access: the folder must let us make the lock, temporary and damaged files and rename,
// and an existing file must be readable and writable.
bool FullAccess(const std::string& folder, const std::string& file) {
    if (faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) return false;
    if (access(file.c_str(), F_OK) == 0 && !MayReadWrite(file)) return false;
    std::string lock = file + ".lock";
    return access(lock.c_str(), F_OK) != 0 || MayReadWrite(lock);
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

// The tree as stored now; a damaged or unreadable file gives an empty tree and `damaged`.
void LoadTree(uint32_t root, QregTree& tree, bool& damaged) {
    std::string text;
    bool exists = false;
    tree.keys.clear();
    damaged = false;
    if (!ReadWholeFile(RegRootFile(root), text, exists)) {
        damaged = true;
        return;
    }
    if (exists && !RegFileParse(text, RegRootName(root), tree)) damaged = true;
}

// Moves a damaged file to "<file>.damaged-<UTC time>-<pid>[-<n>]", never over another one.
bool MoveAside(const std::string& file) {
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
        if (errno != EEXIST) return errno == ENOENT;
    }
    return false;
}

// Writes the tree as the root's file: temporary file, fsync, rename, fsync of the folder.
bool StoreTree(const std::string& file, const QregTree& tree, const std::string& rootName) {
    std::string temp = file + ".tmp";
    // Only the lock holder writes the temporary file, so a leftover is from a dead writer.
    unlink(temp.c_str());
    mode_t mode = 0666;
    struct stat st;
    if (stat(file.c_str(), &st) == 0) mode = st.st_mode & 0777;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, RegFileFormat(tree, rootName)) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    std::string folder = RegSettingsFolder();
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

// Runs `change` on the current tree under the root's lock and stores the result.
template <class Change> bool ModifyTree(uint32_t root, Change change) {
    std::string file = RegRootFile(root);
    if (!MakeFolders(RegSettingsFolder())) return false;
    std::string lockName = file + ".lock";
    int lockFd = open(lockName.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lockFd < 0) return false;
    while (flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(lockFd);
            return false;
        }
    }
    QregTree tree;
    bool damaged = false;
    LoadTree(root, tree, damaged);
    bool ok = true;
    // Keep a damaged file for a human to look at instead of writing over it.
    if (damaged) ok = MoveAside(file);
    if (ok) {
        change(tree);
        ok = StoreTree(file, tree, RegRootName(root));
    }
    flock(lockFd, LOCK_UN);
    close(lockFd);
    return ok;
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
        const char* home = getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* account = getpwuid(getuid());
            home = account != nullptr ? account->pw_dir : "";
        }
        folder = std::string(home) + "/.config/vorlatic-effect";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string RegRootFile(uint32_t root) {
    return RegSettingsFolder() + "/" + RegRootName(root) + ".reg";
}

bool RegStoreOpenKey(uint32_t root, const std::string& path, bool create) {
    if (RegRootName(root).empty() || !ValidKeyPath(path)) return false;
    std::string folder = RegSettingsFolder();
    std::string file = RegRootFile(root);
    if (create && !MakeFolders(folder)) return false;
    if (!FullAccess(folder, file)) return false;
    QregTree tree;
    bool damaged = false;
    LoadTree(root, tree, damaged);
    if (RegTreeHasKey(tree, path)) return true;
    if (!create) return false;
    return ModifyTree(root, [&](QregTree& t) { RegTreeAddKey(t, path); });
}

bool RegStoreReadValue(uint32_t root, const std::string& path, const std::string& name,
                       QregValue& value) {
    if (RegRootName(root).empty()) return false;
    QregTree tree;
    bool damaged = false;
    LoadTree(root, tree, damaged);
    QregKey* key = RegTreeFindKey(tree, path);
    if (key == nullptr) return false;
    const QregValue* found = RegKeyFindValue(*key, name);
    if (found == nullptr) return false;
    value = *found;
    return true;
}

bool RegStoreWriteValue(uint32_t root, const std::string& path, const QregValue& value) {
    if (RegRootName(root).empty() || !ValidKeyPath(path) || !ValidValueName(value.name))
        return false;
    return ModifyTree(root, [&](QregTree& t) { RegKeySetValue(RegTreeAddKey(t, path), value); });
}
