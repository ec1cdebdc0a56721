// VorlaMain: the player. Everything but the start of the runtime lives in PlayerMain.
#include "framework/runtime/Lifecycle.h"
#include "player/PlayerMain.h"

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::ErrorsFirst);
    return PlayerMain(ProgramName(argc, argv), PlayerArgs(argc, argv));
}
