/*
 * Describes the command tables of the four boot loader families, 410, 508, 880 and 640. Each table
 * pairs a received command with the kind of answer it gets, and lists the dialogue steps of a
 * complete update in order. TableFor picks a table by family number. Find looks up a received
 * command's row, and StepMatches checks a received command against one dialogue step.
 */
#include "tools/bootsim/FamilyTable.h"

namespace ktr::bootsim {
namespace {

using enum Answer;

// Family 410 answers a boot sum where the other families answer a model name. It has one speed
// row, and its dialogue sends the same *PGL command again after the data.
const FamilyTable k410{
    410,
    {
        {"", Fixed, "BOOT 410"},
        {"*SUM", BootSum},
        {"*SPD 4", Fixed, "SPEED 57600 bps", 57600},
        {"*PGL 11000000000", Fixed, "OK"},
        {"*ULE", AfterUleDelay, "OK"},
        {"*PRG", EnterDataMode, "OK"},
    },
    {"", "*SUM", "*SPD 4", "*PGL 11000000000", "*ULE", "*PRG", kDataStep, "*PGL 11000000000"},
};

const FamilyTable k508{
    508,
    {
        {"", Fixed, "BOOT 508"},
        {"*MDL", ModelName},
        {"*SPD 4", Fixed, "SPEED 57600 bps", 57600},
        {"*PGL 110000000", Fixed, "OK"},
        {"*ULE", AfterUleDelay, "OK"},
        {"*PRG", EnterDataMode, "OK"},
    },
    {"", "*MDL", "*SPD 4", "*PGL 110000000", "*ULE", "*PRG", kDataStep, "*PGL 110000000"},
};

// Family 880 has three speed rows. Its dialogue names kAnySpeedStep, so any one of "*SPD 3", "*SPD
// 4" or "*SPD 5" fills that step.
const FamilyTable k880{
    880,
    {
        {"", Fixed, "BOOT 880"},
        {"*MDL", ModelName},
        {"*SPD 3", Fixed, "SPEED 38400 bps", 38400},
        {"*SPD 4", Fixed, "SPEED 57600 bps", 57600},
        {"*SPD 5", Fixed, "SPEED 115200 bps", 115200},
        {"*PGL 1000000000000000000", Fixed, "OK"},
        {"*ULE", AfterUleDelay, "OK"},
        {"*SCB 1", Fixed, "SCB 1"},
        {"*PRG", EnterDataMode, "OK"},
        {"*OFF", Fixed, "OK"},
    },
    {"", "*MDL", kAnySpeedStep, "*PGL 1000000000000000000", "*ULE", "*SCB 1", "*PRG", kDataStep,
     "*PGL 1000000000000000000", "*OFF"},
};

// Family 640 has no speed or *PGL command, so its line rate stays as it is for the whole dialogue.
const FamilyTable k640{
    640,
    {
        {"", Fixed, "BOOT 640"},
        {"*MDL", ModelName},
        {"*ULE", AfterUleDelay, "OK"},
        {"*PRG", EnterDataMode, "OK"},
        {"*OFF", Fixed, "OK"},
    },
    {"", "*MDL", "*ULE", "*PRG", kDataStep, "*OFF"},
};

} // namespace

// Rows are searched in table order and the first exact match wins. The empty command finds the
// lone-CR row, and an unknown command gives nullptr.
const CommandRow *FamilyTable::Find(std::string_view command) const {
    for (const CommandRow &row : commands)
        if (row.command == command) return &row;
    return nullptr;
}

// For kAnySpeedStep, any command whose row switches the rate fits the step. With k880, "*SPD 5"
// finds a row with 115200 and matches, while "*ULE" has rate 0 and does not. Any other step must
// equal the command exactly.
bool FamilyTable::StepMatches(std::string_view step, std::string_view command) const {
    if (step == kAnySpeedStep) {
        const CommandRow *row = Find(command);
        return row != nullptr && row->switchToRate != 0;
    }
    return step == command;
}

// Returns nullptr for any number other than the four families, for example 999.
const FamilyTable *TableFor(int family) {
    for (const FamilyTable *table : {&k410, &k508, &k880, &k640})
        if (table->family == family) return table;
    return nullptr;
}

} // namespace ktr::bootsim
