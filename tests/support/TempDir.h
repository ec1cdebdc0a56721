// TempDir: a private temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorla-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The inode numbers of the entries of `folder` (none when it does not exist): a file written
// again (through a temporary file and a rename) gets a new one.
inline std::set<ino_t> InodesIn(const std::string& folder) {
    std::set<ino_t> inodes;
    if (!std::filesystem::exists(folder)) return inodes;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        if (stat(item.path().c_str(), &info) == 0) inodes.insert(info.st_ino);
    }
    return inodes;
}
