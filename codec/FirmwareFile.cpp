#include "codec/FirmwareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/ReadFile.h"
#include "codec/LineReader.h"
#include "codec/SRecord.h"
#include "codec/Scramble.h"

namespace ktr::codec {

Lines SplitTextLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (end == text.size()) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

LoadResult ForEachTextLine(const std::filesystem::path &path,
                           const std::function<void(std::string &line)> &each,
                           std::size_t maxLine) {
    LoadResult result;
    std::ifstream in;
    switch (OpenRegularFile(path, in, result.detail)) {
    case ReadStatus::Ok:
    case ReadStatus::TooLarge:
        break;
    case ReadStatus::Missing:
        result.error = LoadError::Missing;
        return result;
    case ReadStatus::Folder:
        result.error = LoadError::Missing;
        result.detail = "it is a folder";
        return result;
    case ReadStatus::NotRegular:
        result.error = LoadError::NotAFile;
        return result;
    case ReadStatus::Unreadable:
        result.error = LoadError::Unreadable;
        return result;
    }
    LineReader reader(in, maxLine);
    for (std::string line; reader.Next(line) && reader.BytesRead() <= kMaxFirmwareFileBytes;)
        each(line);
    if (reader.Failed()) {
        result.error = LoadError::Unreadable;
        result.detail = std::strerror(errno);
    } else if (reader.BytesRead() > kMaxFirmwareFileBytes) {
        result.error = LoadError::TooLarge;
    }
    result.zeroByte = reader.ZeroByte();
    return result;
}

LoadResult LoadTextLines(const std::filesystem::path &path) {
    Lines lines;
    LoadResult result =
        ForEachTextLine(path, [&](std::string &line) { lines.push_back(std::move(line)); });
    if (result.error == LoadError::None) result.lines = std::move(lines);
    return result;
}

bool SaveCrLfLines(const std::filesystem::path &path, const Lines &lines, std::string *detail) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto &line : lines) {
        if (!out) break;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.write("\r\n", 2);
    }
    out.close();
    if (out.fail()) {
        if (detail) *detail = std::strerror(errno);
        return false;
    }
    return true;
}

std::string ConvertLine(std::string_view line, Variant variant, int keyRow) {
    if (variant == Variant::A) return ConvertLineA(line, keyRow);
    std::string converted = ConvertLineB(line);
    std::erase(converted, '\n');
    return converted;
}

bool IsMalformedDataRecord(std::string_view line) {
    return IsDataRecordLine(line) && !IsConvertible(line);
}

ConvertedLines ConvertLines(const Lines &lines, Variant variant, int keyRow) {
    ConvertedLines result;
    result.lines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsMalformedDataRecord(lines[i])) result.malformed.push_back(i);
        result.lines.push_back(ConvertLine(lines[i], variant, keyRow));
    }
    return result;
}

} // namespace ktr::codec
