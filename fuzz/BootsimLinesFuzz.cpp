// bootsim's side of the line: received bytes cut into lines, each answered by a boot-loader
// session of one family (with faults when asked), and the report made of finished sessions.
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"
#include "tools/bootsim/FamilyTable.h"
#include "tools/bootsim/Faults.h"
#include "tools/bootsim/LineSplitter.h"
#include "tools/bootsim/Report.h"
#include "tools/bootsim/Session.h"

namespace ktr::fuzz {
namespace {

using namespace ktr::bootsim;

// The first byte chooses the family and the faults; the rest is what the loader sent.
SessionConfig ConfigFor(std::uint8_t choice) {
    static constexpr int kFamilies[] = {410, 508, 880, 640};
    SessionConfig config;
    config.table = TableFor(kFamilies[choice & 3]);
    config.model = (choice & 3) == 0 ? "MX410K" : "KLR880V";
    config.uleDelayMs = 5;
    config.faults.wrongModel = choice & 0x04;
    config.faults.wrongSum = choice & 0x08;
    config.faults.noSum = choice & 0x10;
    if (choice & 0x20) config.faults.hangupAfter = 3;
    if (choice & 0x40) {
        config.faults.replyFaults = {
            ParseReplyFault(FaultKind::Noise, "*MDL=5"),
            ParseReplyFault(FaultKind::WrongReply, "*PRG@1=NG"),
            ParseReplyFault(FaultKind::DelayReply, "END=20"),
            ParseReplyFault(FaultKind::Break, "CR@2"),
            ParseReplyFault(FaultKind::NoReply, "*ULE@2"),
        };
    }
    config.faults.silent = (choice & 0xC0) == 0x80;
    return config;
}

std::vector<std::string> Split(std::string_view bytes, std::size_t piece) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        for (std::string &line : splitter.Feed(bytes.substr(at, piece)))
            lines.push_back(std::move(line));
    return lines;
}

} // namespace

int BootsimLines(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = AsText(data + 1, size - 1);
    const std::vector<std::string> lines = Split(bytes, bytes.size() + 1);
    // How the bytes arrive in reads does not change the lines.
    KTR_FUZZ_REQUIRE(Split(bytes, 1) == lines);
    KTR_FUZZ_REQUIRE(Split(bytes, 7) == lines);
    for (const std::string &line : lines) {
        KTR_FUZZ_REQUIRE(line.size() <= LineSplitter::kMaxLine);
        KTR_FUZZ_REQUIRE(line.find_first_of("\r\n") == std::string::npos);
    }

    const SessionConfig config = ConfigFor(data[0]);
    std::vector<FinishedSession> finished;
    Session session(config);
    int rate = 9600;
    std::uint32_t timeMs = 0;
    auto endSession = [&] {
        session.Finish();
        KTR_FUZZ_REQUIRE(!session.Correct() || session.Complete());
        if (session.Seen()) finished.push_back({session, rate});
        session = Session(config);
    };
    for (const std::string &line : lines) {
        timeMs += 3;
        // A line of DEL bytes stands for bytes at a wrong rate.
        if (!line.empty() && line[0] == '\x7F') {
            session.Noise(line.size(), 1200, rate, timeMs);
            continue;
        }
        if (session.IsRestart(line)) endSession();
        for (const Action &action : session.HandleLine(line, rate, timeMs))
            if (action.kind == Action::Kind::SwitchRate) rate = action.rate;
        if (session.Ended()) endSession();
    }
    endSession();
    for (const FinishedSession &f : finished)
        (void)SessionJson(f).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}

} // namespace ktr::fuzz
