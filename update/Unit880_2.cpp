/*
 * Runs the family 880 update at the rate the user chose. A table lists the three rates, each with
 * its *SPD command and the reply expected to it. The same table supplies the rate list and the
 * proposed rate for the port dialog, so one new row changes all three.
 */
#include "update/Unit880_2.h"

#include <algorithm>
#include <array>

#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

// Which rate the port dialog proposes: a guided update the one that more adapters carry, a
// manual one (and the main window from its start) the fastest.
enum class Proposed { No, Guided, Manual };

struct SpeedRow {
    int bitRate;
    const char *command;
    const char *reply;
    Proposed proposed;
};
constexpr std::array<SpeedRow, 3> kSpeedTable = {{
    {38400, "*SPD 3", "SPEED 38400 bps", Proposed::No},
    {57600, "*SPD 4", "SPEED 57600 bps", Proposed::Guided},
    {115200, "*SPD 5", "SPEED 115200 bps", Proposed::Manual},
}};

// Used only in constant evaluation. A mode that no row proposes reaches the throw, which cannot be
// evaluated at compile time, so the static_assert below stops the build.
constexpr int ProposedRate(Proposed mode) {
    for (const SpeedRow &row : kSpeedTable)
        if (row.proposed == mode) return row.bitRate;
    throw "a mode that proposes no rate"; // not a constant: the assertion below fails
}
static_assert(ProposedRate(Proposed::Guided) > 0 && ProposedRate(Proposed::Manual) > 0);

const std::string kPgl = "*PGL 1000000000000000000";

const SpeedRow *FindSpeedRow(int bitRate) {
    auto row = std::find_if(kSpeedTable.begin(), kSpeedTable.end(),
                            [bitRate](const SpeedRow &r) { return r.bitRate == bitRate; });
    return row == kSpeedTable.end() ? nullptr : &*row;
}

} // namespace

int ProposedTransferRate880(bool guided) {
    return ProposedRate(guided ? Proposed::Guided : Proposed::Manual);
}

std::span<const int> TransferRates880() {
    // Built once, on the first call. The span refers to this static array, so it stays valid, and
    // it keeps the table's order: 38400, 57600, 115200.
    static const auto rates = [] {
        std::array<int, kSpeedTable.size()> r{};
        std::transform(kSpeedTable.begin(), kSpeedTable.end(), r.begin(),
                       [](const SpeedRow &row) { return row.bitRate; });
        return r;
    }();
    return rates;
}

std::string_view TWrite880::CommErrorText() const {
    return msg::kCommError;
}

void TWrite880::Execute() {
    if (!LoadFirmware(PlanFor(Family::F880, ModelName(), Form.FirmwarePath()))) return;
    if (!FindBootLoader(kProbeBitRates)) return;
    if (!CheckModel()) return;
    StartBlinking();

    const SpeedRow *speed = FindSpeedRow(Form.BitRate());
    // A rate outside the table, such as 9600, ends the run as a program failure before any speed
    // command goes out.
    if (!speed) return Fail(Failure::Program);
    if (!ChangeSpeed(speed->command, speed->reply, speed->bitRate)) return;
    if (!Require(kPgl, "OK", kReplyTimeout)) return;
    if (!Require("*ULE", "OK", kUleTimeout)) return;
    // The expected reply repeats the command's argument instead of OK.
    if (!Require("*SCB 1", "SCB 1", kReplyTimeout)) return;
    if (!Require("*PRG", "OK", kReplyTimeout)) return;
    if (!SendFirmwareLines()) return;

    if (!RequireFinalSum()) return;
    if (!Require(kPgl, "OK", kReplyTimeout)) return;
    if (!Require("*OFF", "OK", kReplyTimeout)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
