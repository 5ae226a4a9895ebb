#pragma once
// The table from update family to its worker class.
#include <memory>

#include "base/Clock.h"
#include "update/Routing.h"
#include "update/UpdateWorker.h"

namespace ktr::update {

std::unique_ptr<TUpdateWorker> MakeWorker(Family family, SessionLink &form, Clock &clock);

} // namespace ktr::update
