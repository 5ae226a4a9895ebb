#include "codec/FirmwareFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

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
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        result.error = LoadError::Missing;
        result.detail = std::filesystem::is_directory(status) ? "it is a folder" : "no such file";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        result.error = LoadError::Unreadable;
        result.detail = std::strerror(errno);
        return result;
    }
    result.lines = SplitTextLines(text);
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
