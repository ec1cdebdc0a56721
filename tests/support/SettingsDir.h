// SettingsDir: a private settings folder for one test. Points VORLA_SETTINGS_DIR at a fresh
// temporary folder and removes it, with everything in it, at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class SettingsDir {
  public:
    SettingsDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorla-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        setenv("VORLA_SETTINGS_DIR", path_.c_str(), 1);
    }
    ~SettingsDir() {
        unsetenv("VORLA_SETTINGS_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SettingsDir(const SettingsDir&) = delete;
    SettingsDir& operator=(const SettingsDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes a root's file verbatim, e.g. Put("HKEY_LOCAL_MACHINE.reg", "REGEDIT4\n...").
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(file(name)); }

  private:
    std::string path_;
};
