// vorlademo: writes the built-in demo pack, "data.dat", of generated pictures.
//   vorlademo OUT.dat
#include "framework/runtime/Lifecycle.h"
#include "framework/runtime/Version.h"
#include "tools/PackTool.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (AnswerVersion(argc, argv)) return 0;
    RuntimeStart(RuntimeOrder::TrackedFirst);
    if (argc != 2) {
        std::fputs("usage: vorlademo OUT.dat\n", stderr);
        return 2;
    }
    std::string message;
    if (!PackWriteDemo(argv[1], message)) {
        std::fprintf(stderr, "vorlademo: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
