// vorlapack: builds, lists, checks and previews picture packs. See tools/PackTool.h.
#include "framework/runtime/Lifecycle.h"
#include "framework/runtime/Version.h"
#include "tools/PackTool.h"

#include <csignal>

int main(int argc, char** argv) {
    if (AnswerVersion(argc, argv)) return 0;
    RuntimeStart(RuntimeOrder::TrackedFirst);
    // A closed output (`vorlapack build ... 2>&1 | head -1`) makes a message fail, not the
    // build: the pack is still written, its temporary file never left behind.
    std::signal(SIGPIPE, SIG_IGN);
    return VorlapackMain(argc, argv, stdout, stderr);
}
