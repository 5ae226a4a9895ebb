// The libFuzzer entry of one target; KTR_FUZZ_ENTRY names its function (fuzz/CMakeLists.txt).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    return ktr::fuzz::KTR_FUZZ_ENTRY(data, size);
}
