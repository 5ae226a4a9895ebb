#include "update/Unit508_2.h"

#include <array>

#include "codec/Scramble.h"
#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

constexpr std::array<int, 5> kProbeBitRates = {9600, 19200, 38400, 57600, 115200};
const std::string kPgl = "*PGL 110000000";

} // namespace

std::string_view TWrite508::CommErrorText() const {
    return msg::kCommError;
}

void TWrite508::Execute() {
    const auto plan = PlanFor(Family::F508, ModelName(), Form.FirmwarePath());
    codec::KeyRow = ModelName() == "MR-317V" ? codec::kKeyRowMR317V : codec::kKeyRow508;
    if (!LoadFirmware(plan)) return;
    if (!FindBootLoader(kProbeBitRates)) return;
    if (!CheckModel()) return;
    StartBlinking();

    if (!ChangeSpeed("*SPD 4", "SPEED 57600 bps", 57600)) return;
    if (!Require(kPgl, "OK", 5000)) return;
    if (!Require("*ULE", "OK", 180000)) return;
    if (!Require("*PRG", "OK", 5000)) return;
    if (!SendFirmwareLines()) return;

    switch (CheckFinalSum()) {
    case SumResult::NoLine:
        if (Terminated()) return EndSilently();
        return FailWithError(ChecksumFailedText(), Outcome::Checksum);
    case SumResult::Mismatch:
        return FailWithError(std::string(msg::kChecksumError508), Outcome::Checksum);
    case SumResult::Match:
        break;
    }
    if (!Require(kPgl, "OK", 5000)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
