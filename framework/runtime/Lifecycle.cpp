#include "framework/runtime/Lifecycle.h"

#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstdlib>

void RuntimeStart(RuntimeOrder order) {
    // atexit runs its steps in reverse order of registration: the unit that starts first
    // stops last.
    if (order == RuntimeOrder::ErrorsFirst) {
        std::atexit(ErrorsShutdown);
        std::atexit(TrackedShutdown);
    } else {
        std::atexit(TrackedShutdown);
        std::atexit(ErrorsShutdown);
    }
}
