/*
 * Builds the worker for an update family: each Family value picks its own TWrite class, built on
 * the given link and clock, and the caller owns the returned worker.
 */
#include "update/Workers.h"

#include "update/Unit410_2.h"
#include "update/Unit508_2.h"
#include "update/Unit640_2.h"
#include "update/Unit880_2.h"

namespace ktr::update {

std::unique_ptr<TUpdateWorker> MakeWorker(Family family, SessionLink &form, Clock &clock) {
    switch (family) {
    case Family::F410:
        return std::make_unique<TWrite410>(form, clock);
    case Family::F508:
        return std::make_unique<TWrite508>(form, clock);
    case Family::F640:
        return std::make_unique<TWrite640>(form, clock);
    case Family::F880:
        return std::make_unique<TWrite880>(form, clock);
    }
    // A value outside the four named families also gets the 880 worker.
    return std::make_unique<TWrite880>(form, clock);
}

} // namespace ktr::update
