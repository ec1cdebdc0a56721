// SettingsDir: a private settings folder for one test. Points VORLA_SETTINGS_DIR at a fresh
// temporary folder and removes it, with everything in it, at the end.
#pragma once

#include "tests/support/TempDir.h"

class SettingsDir : public TempDir {
  public:
    SettingsDir() { setenv("VORLA_SETTINGS_DIR", Path().c_str(), 1); }
    ~SettingsDir() { unsetenv("VORLA_SETTINGS_DIR"); }

    // Writes a root's file verbatim, e.g. Put("HKEY_LOCAL_MACHINE.reg", "REGEDIT4\n...").
    void Put(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const { return ReadFile(File(name)); }
    bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }
};
