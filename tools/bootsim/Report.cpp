/*
 * Turns the finished sessions and the run's options into one JSON object and writes it to a file.
 * ReportJson nests one SessionJson per finished session. Each of those lists the session log's
 * commands, noise bursts and floods through ListJson, using the matching converter. Optional
 * values in the log, such as a reply, the header sum or the sum line, become JSON null when absent
 * rather than being left out.
 */
#include "tools/bootsim/Report.h"

#include <fstream>

namespace ktr::bootsim {
namespace {

nlohmann::json CommandJson(const CommandSeen &seen) {
    return {
        {"command", seen.command},
        {"rate", seen.rate},
        {"time_ms", seen.timeMs},
        {"reply", seen.reply ? nlohmann::json(*seen.reply) : nlohmann::json(nullptr)},
        {"faults", seen.faults},
    };
}

nlohmann::json NoiseJson(const NoiseSeen &noise) {
    return {{"bytes", noise.bytes},
            {"line_rate", noise.lineRate},
            {"rate", noise.simRate},
            {"time_ms", noise.timeMs}};
}

nlohmann::json FloodJson(const FloodSeen &flood) {
    return {{"command", flood.command},
            {"bytes", flood.bytes},
            {"line", flood.line ? nlohmann::json(flood.line) : nlohmann::json(nullptr)},
            {"sent", flood.sent},
            {"time_ms", flood.timeMs}};
}

// Works for any log vector: the converter is called once per item in order, and an empty vector
// gives an empty JSON array, never null.
template <typename T, typename F> nlohmann::json ListJson(const std::vector<T> &items, F toJson) {
    nlohmann::json list = nlohmann::json::array();
    for (const T &item : items)
        list.push_back(toJson(item));
    return list;
}

} // namespace

nlohmann::json SessionJson(const FinishedSession &finished) {
    const Session &s = finished.session;
    const SessionLog &log = s.Log();
    // next_step is null once the dialogue is complete, because NextStep is empty then. image_sum
    // is always present, while header_sum appears only when an S0 header carried one.
    return {
        {"complete", s.Complete()},
        {"correct", s.Correct()},
        {"hung_up", s.HungUp()},
        {"next_step", s.Complete() ? nlohmann::json(nullptr) : nlohmann::json(s.NextStep())},
        {"final_rate", finished.finalRate},
        {"commands", ListJson(log.commands, CommandJson)},
        {"noise", ListJson(log.noise, NoiseJson)},
        {"floods", ListJson(log.floods, FloodJson)},
        {"data_lines", log.dataLines},
        {"corrupt_lines", log.corruptLines},
        {"data_bytes", log.dataBytes},
        {"image_sum", Hex4(log.imageSum)},
        {"header_sum",
         log.headerSum ? nlohmann::json(Hex4(*log.headerSum)) : nlohmann::json(nullptr)},
        {"sum_line", log.sumLine ? nlohmann::json(*log.sumLine) : nlohmann::json(nullptr)},
        {"problems", log.problems},
    };
}

nlohmann::json ReportJson(const Options &options, const std::vector<FinishedSession> &sessions,
                          bool ok) {
    return {
        {"family", options.family},
        {"model", options.model},
        {"rate", options.rate},
        {"ok", ok},
        {"sessions", ListJson(sessions, SessionJson)},
    };
}

bool WriteReport(const std::string &path, const nlohmann::json &report, std::string &error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The replace handler keeps dump from throwing on command text that is not valid UTF-8. An
    // indent of 2 makes the file readable.
    if (out) out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out.close();
    // Checked after close, so a failure to open, to write or to flush all lead to the same error.
    if (!out) {
        error = "cannot write the report " + path;
        return false;
    }
    return true;
}

} // namespace ktr::bootsim
