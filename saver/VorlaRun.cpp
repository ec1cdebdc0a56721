// VorlaRun: the screen-saver file that the desktop starts with a switch.
#include "framework/runtime/Lifecycle.h"
#include "saver/SaverBody.h"

int main(int argc, char** argv) {
    RuntimeStart(RuntimeOrder::BasicFirst);
    return SaverMain(SsCommandLine(argc, argv));
}
