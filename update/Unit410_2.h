#pragma once
// Family 410 (MX410K, MX910K, PMX410K, PMX910K): identified by the sum "*SUM" reports, looked up
// in the model's list of refused sums; switched to 57600 bit/s before programming.
#include <string_view>

#include "update/UpdateWorker.h"

namespace ktr::update {

class TWrite410 final : public TUpdateWorker {
public:
    using TUpdateWorker::TUpdateWorker;

    // True when the scanner may be rewritten: the sum is not in the model's refused list
    // (exact, case-sensitive comparison).
    static bool CheckBootSum(std::string_view modelName, std::string_view sum);

protected:
    void Execute() override;
    std::string_view CommErrorText() const override;
};

} // namespace ktr::update
