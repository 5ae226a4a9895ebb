/*
 * Start records every port's presence key, then probes all ports; Poll fetches fresh keys and, for
 * each port whose key differs, drops it from the list and, if a device is present, probes it
 * again.
 */
#include "comm/port/PortWatch.h"

#include <algorithm>

namespace ktr::comm {

PortWatch::PortWatch(PortFactory makePort, Presence presence)
    : makePort_(std::move(makePort)), presence_(std::move(presence)) {}

const std::vector<int> &PortWatch::Start() {
    // Looked at before the probe: a device that changes in between is probed again next time.
    for (int n = 0; n < kPortCount; ++n)
        seen_[n] = presence_(n);
    ports_ = ProbePorts(makePort_);
    return ports_;
}

PortWatch::Changes PortWatch::Poll() {
    Changes changes;
    for (int n = 0; n < kPortCount; ++n) {
        std::optional<std::string> now = presence_(n);
        if (now == seen_[n]) continue;
        seen_[n] = std::move(now);
        if (const auto at = std::find(ports_.begin(), ports_.end(), n); at != ports_.end()) {
            ports_.erase(at);
            changes.removed.push_back(n);
        }
        if (seen_[n] && ProbePort(n, makePort_)) {
            // n was erased above if it was listed, so upper_bound inserts it once and keeps ports_
            // ascending.
            ports_.insert(std::upper_bound(ports_.begin(), ports_.end(), n), n);
            changes.added.push_back(n);
        }
    }
    return changes;
}

} // namespace ktr::comm
