// ImgReduce: runs the steps of one colour reduction in a tracked work area.
#include "framework/image/PalOpt.h"

#include "framework/runtime/ErrorBox.h"
#include "framework/runtime/Errors.h"
#include "framework/runtime/TrackedResources.h"

namespace {

// One work area at a time; it lives only during one ImgReduce.
QreduceWork* ReduceWorkArea = nullptr;

// A step that fails is written to the trace and abandoned; the reduction goes on with the next.
template <class Work> void ReduceStep(Work&& work) {
    try {
        work();
    } catch (...) {
        TraceException();
    }
}

} // namespace

void ImgReduce(Qimage& source, Qimage& destination, int32_t mapping) {
    if (!ReduceWorkArea) {
        // Inside a guarded operation a failure raises GuardError here already; outside one the
        // allocator only reports it, and the reduction must still stop.
        const int rc = MemAlloc(ReduceWorkArea, static_cast<int32_t>(sizeof(QreduceWork)));
        if (rc != 0 || !ReduceWorkArea) throw GuardError(ErrorText(AreaMemory, rc));
    }
    QreduceWork& work = *ReduceWorkArea;
    ReduceStep([&] { ReduceClear(work); });
    ReduceStep([&] { ReduceHistogram(work, source); });
    ReduceStep([&] { ReduceBuildPalette(work, 256); });
    ReduceStep([&] { ReduceMap(work, source, destination, mapping); });
    MemFree(ReduceWorkArea);
}
