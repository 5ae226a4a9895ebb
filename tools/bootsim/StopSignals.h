#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a readable descriptor, so that the poll loop ends
// cleanly (report written, link removed) instead of dying mid-write.
namespace ktr::bootsim {

class StopSignals {
public:
    StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;
    ~StopSignals();

    int Fd() const; // readable once a stop signal has arrived
};

} // namespace ktr::bootsim
