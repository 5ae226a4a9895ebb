#include "codec/FirmwareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/ReadFile.h"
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

LoadResult LoadTextLines(const std::filesystem::path &path) {
    LoadResult result;
    auto read = ReadRegularFile(path, kMaxFirmwareFileBytes);
    switch (read.status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::Missing:
        result.error = LoadError::Missing;
        result.detail = "no such file";
        return result;
    case ReadStatus::Folder:
        result.error = LoadError::Missing;
        result.detail = "it is a folder";
        return result;
    case ReadStatus::NotRegular:
        result.error = LoadError::NotAFile;
        return result;
    case ReadStatus::TooLarge:
        result.error = LoadError::TooLarge;
        return result;
    case ReadStatus::Unreadable:
        result.error = LoadError::Unreadable;
        result.detail = std::move(read.detail);
        return result;
    }
    result.zeroByte = read.bytes.find('\0') != std::string::npos;
    result.lines = SplitTextLines(read.bytes);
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

ConvertedLines ConvertLines(const Lines &lines, Variant variant, int keyRow) {
    ConvertedLines result;
    result.lines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (IsDataRecordLine(line) && !IsConvertible(line)) result.malformed.push_back(i);
        if (variant == Variant::A) {
            result.lines.push_back(ConvertLineA(line, keyRow));
        } else {
            std::string converted = ConvertLineB(line);
            std::erase(converted, '\n');
            result.lines.push_back(std::move(converted));
        }
    }
    return result;
}

} // namespace ktr::codec
