// vorlaset: writes one text value into the settings key, as an installation does for the data
// folder ("InstFolder"), which nothing in the programs themselves writes.
//
//   vorlaset InstFolder /home/me/.local/share/vorlatic-effect/
//
// Exits with 0 when the value is stored, 1 when it could not be, saying why.
#include "framework/runtime/Version.h"
#include "framework/settings/RegistryAccess.h"
#include "framework/settings/SharedSettings.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (AnswerVersion(argc, argv)) return 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlaset <value name> <text>\n");
        return 2;
    }
    std::string why;
    if (!RegPutStr(HKEY_LOCAL_MACHINE, SettingsKey, argv[1], argv[2], &why)) {
        std::fprintf(stderr, "vorlaset: could not write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
