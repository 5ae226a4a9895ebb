/*
 * Runs the family 410 update. It loads the firmware, finds the boot loader and checks the sum it
 * reports against the model's refused list. It then switches to 57600 bit/s, sends the *PGL, *ULE
 * and *PRG commands and the firmware lines, and verifies the final sum. Each step that fails ends
 * the run at once.
 */
#include "update/Unit410_2.h"

#include <algorithm>
#include <array>

#include "base/Text.h"
#include "codec/Scramble.h"
#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

constexpr std::array<std::string_view, 10> kRefusedSumsMX410K = {
    "61B4", "DC32", "CD30", "1A8D", "17AC", "D9DC", "54A6", "F41A", "0864", "2B86"};
constexpr std::array<std::string_view, 9> kRefusedSumsOther = {
    "61B4", "DC32", "CD30", "1A8D", "17AC", "D9DC", "20FC", "5A61", "3F31"};

const std::string kPgl = "*PGL 11000000000";

} // namespace

bool TWrite410::CheckBootSum(std::string_view modelName, std::string_view sum) {
    auto refused = [sum](const auto &list) {
        return std::find(list.begin(), list.end(), sum) != list.end();
    };
    // MX410K has its own list; every other name routed here uses the other. The model comparison
    // ignores case, the sum comparison does not.
    if (UpperAscii(modelName) == "MX410K") return !refused(kRefusedSumsMX410K);
    return !refused(kRefusedSumsOther);
}

std::string_view TWrite410::CommErrorText() const {
    return msg::kCommError410;
}

void TWrite410::Execute() {
    if (!LoadFirmware(PlanFor(Family::F410, ModelName(), Form.FirmwarePath()))) return;
    if (!FindBootLoader(kProbeBitRates)) return;

    std::string reply;
    // A missing reply to *SUM is a program failure, while a refused sum is a wrong-model failure.
    if (!SendAndWaitReply("*SUM", reply, kReplyTimeout)) return Fail(Failure::Program);
    if (!CheckBootSum(ModelName(), Chars11To14(reply))) return Fail(Failure::WrongModel);
    StartBlinking();

    if (!ChangeSpeed("*SPD 4", "SPEED 57600 bps", 57600)) return;
    if (!Require(kPgl, "OK", kReplyTimeout)) return;
    if (!Require("*ULE", "OK", kUleTimeout)) return;
    if (!Require("*PRG", "OK", kReplyTimeout)) return;
    if (!SendFirmwareLines()) return;

    if (!RequireFinalSum()) return;
    // The same *PGL command that came before *ULE is sent again once the final sum is confirmed.
    if (!Require(kPgl, "OK", kReplyTimeout)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
