#pragma once
// The JSON summary of a run (--report).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/bootsim/Options.h"
#include "tools/bootsim/Session.h"

namespace ktr::bootsim {

struct FinishedSession {
    Session session;
    int finalRate = 0; // the simulator's line rate when the session ended
};

nlohmann::json SessionJson(const FinishedSession &finished);
nlohmann::json ReportJson(const Options &options, const std::vector<FinishedSession> &sessions,
                          bool ok);
// Writes the report; false (with the reason in error) when the file cannot be written.
bool WriteReport(const std::string &path, const nlohmann::json &report, std::string &error);

} // namespace ktr::bootsim
