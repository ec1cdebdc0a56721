// Lifecycle: a defined start and end order for the runtime units, independent of the order
// of static destructors. RuntimeStart registers the shutdown steps with atexit, so they run
// on every normal exit path, including exit() after the fatal box.
#pragma once

enum class RuntimeOrder {
    ErrorsFirst,  // player: Errors starts before TrackedResources and stops after it
    TrackedFirst, // front-end: the other way round
};

void RuntimeStart(RuntimeOrder order);
