// VorlaRun: the screen-saver file that the desktop starts with a switch.
#include "framework/runtime/Lifecycle.h"
#include "saver/SaverProgram.h"

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::TrackedFirst);
    return SaverStart(argc, argv);
}
