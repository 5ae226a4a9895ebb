#pragma once
// One boot-loader session: answers the lines a loader sends, following the family's command
// table and the faults asked for, and keeps the record that the report is made of. It knows
// nothing of the pty: it returns what is to be written, and when.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bootsim/FamilyTable.h"
#include "tools/bootsim/Faults.h"

namespace ktr::bootsim {

struct Action {
    enum class Kind { Write, Break, SwitchRate, HangUp, Flood };
    Kind kind = Kind::Write;
    std::uint32_t delayMs = 0;  // the boot loader is busy this long before it acts
    std::string bytes;          // Write
    int rate = 0;               // SwitchRate
    std::size_t floodBytes = 0; // Flood: as FloodText makes them
    std::size_t floodLine = 0;
};
using Actions = std::vector<Action>;

struct CommandSeen {
    std::string command;
    int rate = 0;
    std::uint32_t timeMs = 0;
    std::optional<std::string> reply; // nothing when it was not answered
    std::vector<std::string> faults;  // faults applied to it
};

struct NoiseSeen {
    std::size_t bytes = 0;
    int lineRate = 0;           // the rate the loader had set
    int simRate = 0;            // the simulator's rate at that moment
    std::uint32_t timeMs = 0;   // when the first of these bytes was read
    std::size_t afterLines = 0; // lines received before them
};

struct FloodSeen {
    std::string command;      // the command answered with it
    std::size_t bytes = 0;    // filler bytes
    std::size_t line = 0;     // a line end after every this many (0: none)
    std::size_t sent = 0;     // bytes the line took, line ends included
    std::uint32_t timeMs = 0; // when the command came
};

struct SessionLog {
    std::vector<CommandSeen> commands;
    std::vector<NoiseSeen> noise;
    std::vector<FloodSeen> floods;
    std::size_t dataLines = 0;              // every line received in data mode
    std::size_t corruptLines = 0;           // data-mode lines that are not valid S-records
    std::size_t dataBytes = 0;              // data bytes of the S1/S2/S3 records
    std::uint16_t imageSum = 0;             // 16-bit sum of those bytes
    std::optional<std::uint16_t> headerSum; // last two data bytes of the S0 header
    std::optional<std::string> sumLine;     // the line sent after "PROGRAM END"
    std::vector<std::string> problems;
};

struct SessionConfig {
    const FamilyTable *table = nullptr;
    std::string model;
    std::string bootSum = "0000";
    std::uint32_t uleDelayMs = 0;
    Faults faults;
};

// Four upper-case hexadecimal digits, as the sum lines carry them.
std::string Hex4(std::uint16_t value);

class Session {
public:
    explicit Session(SessionConfig config);

    // One line as received (without its line end), at the simulator's rate.
    Actions HandleLine(std::string_view line, int rate, std::uint32_t timeMs);
    // Bytes that arrived at another rate or framing: no reply.
    void Noise(std::size_t bytes, int lineRate, int simRate, std::uint32_t timeMs);
    // A reply went out while the loader listened at another rate.
    void ReplyGarbled(int lineRate, int simRate, std::uint32_t timeMs);
    // The line took bytes of the oldest flood not yet sent (fewer than it holds when the loader
    // stopped reading).
    void FloodSent(std::size_t bytes);
    // Records why an unfinished session is not an update; call once when it ends.
    void Finish();

    // A lone carriage return once the dialogue has moved past the probe: a loader starting over.
    bool IsRestart(std::string_view line) const;

    bool Seen() const { return !log_.commands.empty() || !log_.noise.empty(); }
    bool Complete() const { return next_ == config_.table->dialogue.size(); }
    bool HungUp() const { return hungUp_; }
    bool Ended() const { return Complete() || hungUp_; }
    bool Correct() const { return Complete() && !hungUp_ && log_.problems.empty(); }
    bool InDataMode() const { return dataMode_; }
    // The dialogue step that is due, empty once complete.
    std::string_view NextStep() const;
    const SessionLog &Log() const { return log_; }

private:
    struct Reply {
        std::string text;
        std::string trailer; // a further line after the reply
        std::uint32_t delayMs = 0;
        int switchToRate = 0;
        bool entersDataMode = false;
    };

    Actions HandleCommand(std::string_view line, int rate, std::uint32_t timeMs);
    Actions HandleDataLine(std::string_view line, int rate, std::uint32_t timeMs);
    Actions EndOfData(std::string_view line, int rate, std::uint32_t timeMs);
    // Checks and sums one data-mode line; true for a termination record.
    bool TakeRecordData(std::string_view line);
    std::string AnswerFor(const CommandRow &row) const;
    Actions Deliver(std::string_view key, Reply reply, CommandSeen &seen);
    void Track(std::string_view command);
    void Problem(std::string text);

    SessionConfig config_;
    std::vector<int> faultCounts_;
    SessionLog log_;
    std::size_t next_ = 0; // index of the dialogue step that is due
    std::size_t floodsSent_ = 0;
    bool dataMode_ = false;
    bool hungUp_ = false;
};

} // namespace ktr::bootsim
