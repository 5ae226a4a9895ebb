#include "update/Unit410_2.h"

#include <algorithm>
#include <array>

#include "base/Text.h"
#include "codec/Scramble.h"
#include "update/Messages.h"
#include "update/Routing.h"

namespace ktr::update {
namespace {

constexpr std::array<int, 5> kProbeBitRates = {9600, 19200, 38400, 57600, 115200};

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
    if (UpperAscii(modelName) == "MX410K") return !refused(kRefusedSumsMX410K);
    return !refused(kRefusedSumsOther);
}

std::string_view TWrite410::CommErrorText() const {
    return msg::kCommError410;
}

void TWrite410::Execute() {
    codec::KeyRow = codec::kKeyRow410;
    if (!LoadFirmware(PlanFor(Family::F410, ModelName(), Form.FirmwarePath()))) return;
    if (!FindBootLoader(kProbeBitRates)) return;

    std::string reply;
    if (!SendAndWaitReply("*SUM", reply, 5000)) return Fail(Failure::Program);
    if (!CheckBootSum(ModelName(), Chars11To14(reply))) return Fail(Failure::WrongModel);
    StartBlinking();

    if (!ChangeSpeed("*SPD 4", "SPEED 57600 bps", 57600)) return;
    if (!Require(kPgl, "OK", 5000)) return;
    if (!Require("*ULE", "OK", 180000)) return;
    if (!Require("*PRG", "OK", 5000)) return;
    if (!SendFirmwareLines()) return;

    if (!RequireFinalSum()) return;
    if (!Require(kPgl, "OK", 5000)) return;
    SuccessfulEnd();
}

} // namespace ktr::update
