#pragma once
// Family 640 (the remote head MX-QK52): the whole run at 9600 bit/s, the shortest dialogue.
#include "update/UpdateWorker.h"

namespace ktr::update {

class TWrite640 final : public TUpdateWorker {
public:
    using TUpdateWorker::TUpdateWorker;

protected:
    void Execute() override;
    std::string_view CommErrorText() const override;
};

} // namespace ktr::update
