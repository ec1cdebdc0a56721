// VorlaMain: the player. Everything but the start of the runtime lives in MainUnit.
#include "framework/runtime/Lifecycle.h"
#include "player/MainUnit.h"

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    return PlayerMain(ProgramName(argc, argv), PlayerArgs(argc, argv));
}
