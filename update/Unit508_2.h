#pragma once
// Family 508 (LTX-508, TX-508, MR-317V): identified by "*MDL"; a ".mot" file is sent as stored;
// its final-sum failures have texts of their own.
#include "update/UpdateWorker.h"

namespace ktr::update {

class TWrite508 final : public TUpdateWorker {
public:
    using TUpdateWorker::TUpdateWorker;

protected:
    void Execute() override;
    std::string_view CommErrorText() const override;
};

} // namespace ktr::update
