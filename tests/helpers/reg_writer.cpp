// Test helper: writes registry values in the settings folder of $VORLA_SETTINGS_DIR.
//   reg_writer count <prefix> <n>   writes "<prefix><i>" = "<i>" for i < n, one call each
//   reg_writer append <letter> <n> adds <letter> to the text of "Log" n times, each in one
//                                   locked step
//   reg_writer forever <bytes>      rewrites "Counter" = i and a "Payload" of <bytes> bytes
//                                   of one letter, for ever (until it is killed)
// All values go to "\Software\Test" of HKEY_LOCAL_MACHINE.
#include "framework/settings/RegistryAccess.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const std::string key = "\\Software\\Test";
    if (argc == 4 && std::strcmp(argv[1], "count") == 0) {
        int n = std::atoi(argv[3]);
        for (int i = 0; i < n; ++i)
            RegPutStr(HKEY_LOCAL_MACHINE, key, argv[2] + std::to_string(i), std::to_string(i));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "append") == 0) {
        int n = std::atoi(argv[3]);
        for (int i = 0; i < n; ++i)
            if (!RegUpdateStr(HKEY_LOCAL_MACHINE, key, "Log",
                              [&](const std::string& log) { return log + argv[2]; }))
                return 1;
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "forever") == 0) {
        size_t bytes = static_cast<size_t>(std::atol(argv[2]));
        for (int i = 0;; ++i) {
            const RegScopedKey scope(HKEY_LOCAL_MACHINE, key, true);
            RegWriteStr(scope, "Payload", std::string(bytes, char('a' + i % 26)));
            RegWriteInt(scope, "Counter", i);
        }
    }
    return 2;
}
