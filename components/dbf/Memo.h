#pragma once
// The memo file beside a table: version 0x83 texts run from their 512-byte block to the byte
// 0x1A, version 0x8B texts carry a marker and their length at the start of the block.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "components/dbf/FileIo.h"

namespace ktr::dbf {

class MemoFile {
public:
    // Checks the first 22 bytes: the next free block must not be 0, and for version 0x8B the
    // block size must not be 0 and must divide the file size. Null when the file fails.
    static std::unique_ptr<MemoFile> Open(std::unique_ptr<RandomFile> file, std::uint8_t version);

    // The text of block; empty for versions without memo texts; nothing when the block lies
    // outside the file or its marker or length is wrong.
    std::optional<std::string> Read(std::uint32_t block);

private:
    MemoFile(std::unique_ptr<RandomFile> file, std::uint8_t version, std::uint32_t blockSize)
        : file_(std::move(file)), version_(version), blockSize_(blockSize) {}

    std::optional<std::string> ReadUntilEndMark(std::uint64_t start);
    std::optional<std::string> ReadCounted(std::uint64_t start);

    std::unique_ptr<RandomFile> file_;
    std::uint8_t version_;
    std::uint32_t blockSize_;
};

} // namespace ktr::dbf
