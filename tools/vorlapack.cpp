// vorlapack: builds, lists, checks and previews picture packs. See tools/PackTool.h.
#include "framework/runtime/Lifecycle.h"
#include "tools/PackTool.h"

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::BasicFirst);
    return VorlapackMain(argc, argv, stdout, stderr);
}
