#include "comm/LinePacer.h"

#include <algorithm>

namespace ktr::comm {
namespace {

// Ten bits a byte: a start bit, eight data bits, a stop bit.
constexpr std::uint64_t kBitsPerByte = 10;

std::uint64_t BytesPerMs(int bitRate, std::uint64_t ms) {
    return ms * static_cast<std::uint64_t>(std::max(bitRate, 1)) / (kBitsPerByte * 1000);
}

} // namespace

std::uint64_t LinePacer::ModelLeft(std::uint32_t now) const {
    const std::uint32_t elapsed = now - anchorMs_; // unsigned: the tick count may wrap
    return std::min(handed_, anchorLeft_ + BytesPerMs(rate_, elapsed));
}

std::uint64_t LinePacer::Update(std::uint32_t now, int bitRate, int systemQueue) {
    const std::uint64_t before = left_;
    std::uint64_t left = ModelLeft(now);
    if (bitRate != rate_ || left == handed_) {
        // A new rate holds from now on; an idle line starts carrying new bytes when they come.
        anchorMs_ = now;
        anchorLeft_ = left;
        rate_ = bitRate;
    }
    if (systemQueue >= 0)
        left = std::min(left, handed_ - std::min<std::uint64_t>(handed_, systemQueue));
    left_ = std::max(left_, left);
    return left_ - before;
}

void LinePacer::Handed(std::uint64_t bytes, std::uint32_t now) {
    if (ModelLeft(now) == handed_) {
        anchorMs_ = now;
        anchorLeft_ = handed_;
    }
    handed_ += bytes;
}

std::uint64_t LinePacer::Discard() {
    const std::uint64_t backlog = Backlog();
    left_ = handed_;
    anchorLeft_ = handed_;
    return backlog;
}

std::uint64_t LinePacer::LeadBytes() const {
    return std::max(kMinLeadBytes, BytesPerMs(rate_, kLeadMs));
}

std::uint64_t LinePacer::Room() const {
    const std::uint64_t lead = LeadBytes();
    return Backlog() >= lead ? 0 : lead - Backlog();
}

std::uint32_t LinePacer::MsUntilBacklog(std::uint32_t now, std::uint64_t bytes) const {
    if (Backlog() <= bytes) return 1;
    const std::uint64_t target = handed_ - bytes; // bytes left by then
    if (ModelLeft(now) >= target) return kHeldLookMs;
    // The first tick at which the model has carried `target` bytes.
    const std::uint64_t perTenSeconds = static_cast<std::uint64_t>(std::max(rate_, 1));
    const std::uint64_t fromAnchor =
        ((target - anchorLeft_) * kBitsPerByte * 1000 + perTenSeconds - 1) / perTenSeconds;
    const std::uint32_t since = now - anchorMs_;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, fromAnchor - since));
}

} // namespace ktr::comm
