#include "framework/image/PalOpt.h"

#include "framework/runtime/Errors.h"

void ImgReduce(Qimage&, Qimage&, int32_t) {
    MonSetError(AreaGeneral, 2);
}
