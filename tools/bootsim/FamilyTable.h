#pragma once
// What each family's boot loader understands: its command table (command -> answer) and the
// dialogue a loader must run through, in order, for a complete update.
#include <string_view>
#include <vector>

namespace ktr::bootsim {

enum class Answer {
    Fixed,         // the row's text
    ModelName,     // the simulated model name
    BootSum,       // a line whose characters 11 to 14 are the boot sum
    AfterUleDelay, // the row's text, once the erase delay has passed
    EnterDataMode, // the row's text; every following line is an S-record
};

struct CommandRow {
    std::string_view command; // as received, without its carriage return ("" = lone CR)
    Answer answer;
    std::string_view text = {};
    int switchToRate = 0; // speed commands: the line rate after the reply
};

// A dialogue step names a command of the table, or one of these.
inline constexpr std::string_view kAnySpeedStep = "*SPD n";  // any speed command of the table
inline constexpr std::string_view kDataStep = "<S-records>"; // data mode up to termination

struct FamilyTable {
    int family;
    std::vector<CommandRow> commands;
    std::vector<std::string_view> dialogue;

    const CommandRow *Find(std::string_view command) const;
    bool StepMatches(std::string_view step, std::string_view command) const;
};

// nullptr for a family that does not exist.
const FamilyTable *TableFor(int family);

// Prefixes of the identification lines: 10 characters, so the sum sits at characters 11 to 14.
inline constexpr std::string_view kBootSumPrefix = "BOOT SUM: ";
inline constexpr std::string_view kDataSumPrefix = "DATA SUM: ";
inline constexpr std::string_view kProgramEnd = "PROGRAM END";
inline constexpr std::string_view kErrorReply = "ERROR";

} // namespace ktr::bootsim
