/*
 * Runs the family 508 update in the same order as family 410. The model is checked through
 * CheckModel, and its final-sum failures are handled here with texts of their own.
 */
#include "update/Unit508_2.h"

#include <array>

#include "codec/Scramble.h"
#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

const std::string kPgl = "*PGL 110000000";

} // namespace

std::string_view TWrite508::CommErrorText() const {
    return msg::kCommError;
}

void TWrite508::Execute() {
    const auto plan = PlanFor(Family::F508, ModelName(), Form.FirmwarePath());
    if (!LoadFirmware(plan)) return;
    if (!FindBootLoader(kProbeBitRates)) return;
    if (!CheckModel()) return;
    StartBlinking();

    if (!ChangeSpeed("*SPD 4", "SPEED 57600 bps", 57600)) return;
    if (!Require(kPgl, "OK", kReplyTimeout)) return;
    if (!Require("*ULE", "OK", kUleTimeout)) return;
    if (!Require("*PRG", "OK", kReplyTimeout)) return;
    if (!SendFirmwareLines()) return;

    // NoLine ends silently when the worker was terminated; otherwise it fails with the common
    // checksum text. Mismatch fails with the 508 text. Both are reported as a checksum outcome.
    switch (CheckFinalSum()) {
    case SumResult::NoLine:
        if (Terminated()) return EndSilently();
        return FailWithError(ChecksumFailedText(), Outcome::Checksum);
    case SumResult::Mismatch:
        return FailWithError(std::string(msg::kChecksumError508), Outcome::Checksum);
    case SumResult::Match:
        break;
    }
    if (!Require(kPgl, "OK", kReplyTimeout)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
