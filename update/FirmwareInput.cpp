/*
 * Scans a firmware file once through codec::ForEachTextLine, handing each line to a sink both as
 * stored and as the plan sends it, then turns load faults and per-line findings into one FileError
 * with its user message. The overloads that take only a path route the file by the model name from
 * its shown path, derive the family's plan, and stamp the name and route onto the result.
 * WriteSentLines and LoadFirmwareInput are sinks over this same scan: one writes the sent lines in
 * blocks, the other keeps every line.
 */
#include "update/FirmwareInput.h"

#include <algorithm>

#include "base/PathText.h"
#include "codec/FirmwareFile.h"
#include "codec/SRecord.h"
#include "update/Messages.h"

namespace ktr::update {
namespace {

// Only error and message are set; input stays default, so ok() on this result is false.
FirmwareInputResult Failed(FileError error, std::string message) {
    FirmwareInputResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

} // namespace

namespace {

// Reads the file as the family its name routes to does: `read` is one of the two readers below.
template <typename Read> FirmwareInputResult Routed(const std::filesystem::path &path, Read read) {
    const std::string modelName = ModelNameFromPath(ShownPath(path));
    const Route route = RouteModel(modelName);
    // The plan is derived from the route before reading, and modelName and route are stamped on
    // even when the read fails, so a caller can name the family in its error message.
    auto result = read(PlanFor(route.family, modelName, path));
    result.input.modelName = modelName;
    result.input.route = route;
    return result;
}

} // namespace

FirmwareInputResult ScanFirmwareInput(const std::filesystem::path &path,
                                      const FirmwareLineSink &line) {
    return Routed(path,
                  [&](const FirmwarePlan &plan) { return ScanFirmwareInput(path, plan, line); });
}

FirmwareInputResult WriteSentLines(const std::filesystem::path &path, std::ostream &out) {
    return Routed(path, [&](const FirmwarePlan &plan) { return WriteSentLines(path, plan, out); });
}

FirmwareInputResult LoadFirmwareInput(const std::filesystem::path &path) {
    return Routed(path, [&](const FirmwarePlan &plan) { return LoadFirmwareInput(path, plan); });
}

FirmwareInputResult ScanFirmwareInput(const std::filesystem::path &path, const FirmwarePlan &plan,
                                      const FirmwareLineSink &line) {
    const std::string name = ShownPath(path);
    // The two first-offender counters are 0-based line indices, kept for the first occurrence
    // only; the messages add 1 to them.
    std::size_t lines = 0, malformed = 0, firstMalformed = 0, tooLong = 0, firstTooLong = 0;
    bool anyData = false;
    codec::LineConverter converter(plan.variant, plan.keyRow);
    // Measured as stored: a converted line is never longer (nothing after a record's checksum
    // is kept), and what is not converted is sent as it is. A longer line reaches us cut short.
    const auto loaded = codec::ForEachTextLine(
        path,
        [&](std::string_view stored) {
            if (stored.size() > codec::kMaxRecordLine && tooLong++ == 0) firstTooLong = lines;
            anyData = anyData || codec::IsDataRecordLine(stored);
            const std::size_t index = lines++;
            // Without conversion the same view goes out as both stored and sent, and malformed is
            // never counted.
            if (!plan.convert) return line(stored, stored);
            const std::string_view sent = converter.Convert(stored);
            // Malformed() is read right after this line's Convert, so it describes this line; the
            // line is still handed over with whatever Convert returned.
            if (converter.Malformed() && malformed++ == 0) firstMalformed = index;
            line(stored, sent);
        },
        codec::kMaxRecordLine);
    // Load faults come first, since the lines already handed over may be only part of the file.
    switch (loaded.error) {
    case codec::LoadError::Missing:
        return Failed(FileError::Missing, msg::FileMissing(name, loaded.detail));
    case codec::LoadError::NotAFile:
        return Failed(FileError::NotAFile, msg::FileNotAFile(name));
    case codec::LoadError::TooLarge:
        return Failed(FileError::TooLarge, msg::FileTooLarge(name, codec::kMaxFirmwareFileBytes));
    case codec::LoadError::Unreadable:
        return Failed(FileError::Unreadable, msg::FileUnreadable(name, loaded.detail));
    case codec::LoadError::None:
        break;
    }
    // The checks run in a fixed order and report only the first that applies: a binary file with
    // NUL bytes and no data record gets NotText, not NoData.
    if (lines == 0) return Failed(FileError::Empty, msg::FileEmpty(name));
    // Whatever the family does with the lines: binary data is no S-record file.
    if (loaded.zeroByte) return Failed(FileError::NotText, msg::FileNotText(name));
    if (tooLong > 0)
        return Failed(FileError::LineTooLong,
                      msg::FileLineTooLong(name, firstTooLong + 1, codec::kMaxRecordLine, tooLong));
    if (!anyData) return Failed(FileError::NoData, msg::FileNoData(name));
    if (malformed > 0)
        return Failed(FileError::Malformed,
                      msg::FileMalformed(name, firstMalformed + 1, malformed));
    // Success carries the path and plan but no lines; the sink has already had them.
    FirmwareInputResult result;
    result.input.path = path;
    result.input.plan = plan;
    return result;
}

FirmwareInputResult WriteSentLines(const std::filesystem::path &path, const FirmwarePlan &plan,
                                   std::ostream &out) {
    // Two writes a line cost more than the conversion: the lines are gathered into blocks.
    constexpr std::size_t kBlock = 1 << 18;
    std::string block;
    block.reserve(kBlock);
    const auto flush = [&] {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
    };
    auto result = ScanFirmwareInput(path, plan, [&](std::string_view, std::string_view sent) {
        // The 2 is for CR LF. Flushing before appending keeps a block within kBlock unless a
        // single line is longer than that; such a line still goes in whole after the flush.
        if (block.size() + sent.size() + 2 > kBlock) flush();
        block.append(sent).append("\r\n");
    });
    // Writes the remainder even after a fault. Failures of out do not show in the result, so the
    // caller must check the stream itself.
    flush();
    return result;
}

FirmwareInputResult LoadFirmwareInput(const std::filesystem::path &path, const FirmwarePlan &plan) {
    codec::Lines stored, sent;
    auto result = ScanFirmwareInput(path, plan, [&](std::string_view s, std::string_view t) {
        stored.emplace_back(s);
        sent.emplace_back(t);
    });
    // On failure the lines gathered so far are dropped, so fileLines and sentLines are filled only
    // in an ok result.
    if (!result.ok()) return result;
    result.input.fileLines = std::move(stored);
    result.input.sentLines = std::move(sent);
    return result;
}

} // namespace ktr::update
