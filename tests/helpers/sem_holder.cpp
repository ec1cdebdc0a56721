// Test helper: takes the single-instance marker named by argv[1] and waits to be killed.
// Exits with 1 at once when another process holds the marker.
#include "framework/process/ProcessControl.h"

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (SemCreate(argv[1]) == 0) return 1;
    for (;;)
        pause();
}
