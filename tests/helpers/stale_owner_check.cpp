// Child program of the tracked-memory tests: rolls back an allocation, then allocates until
// the released address comes back, and frees through the stale owner. Exit 0 when the new
// block stays registered and intact.
#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

#include <cstdio>
#include <vector>

int main() {
    uint8_t* stale = nullptr;
    try {
        GuardedRun([&] {
            MemAlloc(stale, 64);
            GuardFail(AreaMemory, 1);
        });
    } catch (const GuardError&) {
    }
    std::vector<uint8_t*> fresh(64, nullptr);
    uint8_t* reused = nullptr;
    for (uint8_t*& block : fresh) {
        MemAlloc(block, 64);
        if (block == stale) reused = block;
    }
    if (reused == nullptr) {
        std::puts("the allocator never handed the released address out again");
        return 2;
    }
    reused[0] = 0x5A;
    MemFree(stale);
    const bool intact = MemIsTracked(reused) && reused[0] == 0x5A && stale != nullptr;
    for (uint8_t*& block : fresh)
        MemFree(block);
    if (!intact) std::puts("freeing through the stale owner released the new block");
    return intact ? 0 : 1;
}
