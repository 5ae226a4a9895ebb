/*
 * Runs the family 640 update entirely at 9600 bit/s: no speed change and no *PGL step, with *OFF
 * sent after the final sum.
 */
#include "update/Unit640_2.h"

#include <array>

#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

// Passed as the only probe rate, so FindBootLoader tries 9600 alone instead of kProbeBitRates.
constexpr std::array<int, 1> kProbeAt9600 = {9600}; // its boot loader answers at no other rate

} // namespace

std::string_view TWrite640::CommErrorText() const {
    return msg::kCommError;
}

void TWrite640::Execute() {
    if (!LoadFirmware(PlanFor(Family::F640, ModelName(), Form.FirmwarePath()))) return;
    if (!FindBootLoader(kProbeAt9600)) return;
    if (!CheckModel()) return;
    StartBlinking();

    if (!Require("*ULE", "OK", kUleTimeout)) return;
    if (!Require("*PRG", "OK", kReplyTimeout)) return;
    if (!SendFirmwareLines()) return;

    if (!RequireFinalSum()) return;
    if (!Require("*OFF", "OK", kReplyTimeout)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
