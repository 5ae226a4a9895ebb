#include "update/Unit640_2.h"

#include <array>

#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

constexpr std::array<int, 1> kProbeBitRates = {9600};

} // namespace

std::string_view TWrite640::CommErrorText() const {
    return msg::kCommError;
}

void TWrite640::Execute() {
    if (!LoadFirmware(PlanFor(Family::F640, ModelName(), Form.FirmwarePath()))) return;
    if (!FindBootLoader(kProbeBitRates)) return;
    if (!CheckModel()) return;
    StartBlinking();

    if (!Require("*ULE", "OK", 180000)) return;
    if (!Require("*PRG", "OK", 5000)) return;
    if (!SendFirmwareLines()) return;

    if (!RequireFinalSum()) return;
    if (!Require("*OFF", "OK", 5000)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
