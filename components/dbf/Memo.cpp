/*
 * Reads memo texts by block number, with the layout chosen by the version byte passed to Open. For
 * 0x83, blocks are 512 bytes and a text runs until a 0x1A byte. For 0x8B, the block size comes
 * from the file header, and each text starts with an 8-byte head of marker and length. Open
 * returns null for a file it can't use; Read returns nullopt for a block it can't read.
 */
#include "components/dbf/Memo.h"

#include <algorithm>

#include "components/dbf/Bytes.h"

namespace ktr::dbf {

// The first four bytes must be nonzero. For 0x8B the block size is read from bytes 20–21 and must
// divide the file size exactly, so 64-byte blocks in a 1000-byte file are refused. Any other
// version keeps 512.
std::unique_ptr<MemoFile> MemoFile::Open(std::unique_ptr<RandomFile> file, std::uint8_t version) {
    std::string head;
    if (!file || !file->ReadAt(0, 22, head) || U32(head, 0) == 0) return nullptr;
    std::uint32_t blockSize = 512;
    if (version == 0x8B) {
        blockSize = U16(head, 20);
        if (blockSize == 0 || file->Size() % blockSize != 0) return nullptr;
    }
    return std::unique_ptr<MemoFile>(new MemoFile(std::move(file), version, blockSize));
}

std::optional<std::string> MemoFile::Read(std::uint32_t block) {
    std::uint64_t start = std::uint64_t{block} * blockSize_;
    if (version_ == 0x83) return ReadUntilEndMark(start);
    if (version_ == 0x8B) return ReadCounted(start);
    // Versions other than 0x83 and 0x8B give an empty text rather than a failure.
    return std::string();
}

// Reads 512-byte chunks, or less at the file's end, and keeps each chunk up to the first 0x1A. A
// text with no end mark runs to the end of the file. A block at or past the end fails.
std::optional<std::string> MemoFile::ReadUntilEndMark(std::uint64_t start) {
    if (start >= file_->Size()) return std::nullopt;
    std::string text, chunk;
    for (std::uint64_t at = start; at < file_->Size(); at += chunk.size()) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(512, file_->Size() - at));
        if (!file_->ReadAt(at, n, chunk)) return std::nullopt;
        auto end = chunk.find('\x1A');
        text.append(chunk, 0, end);
        if (end != std::string::npos) break;
    }
    return text;
}

// The stored length includes the 8 head bytes, so a length of 20 yields 12 bytes of text. A length
// under 8 or a wrong marker fails.
std::optional<std::string> MemoFile::ReadCounted(std::uint64_t start) {
    std::string head;
    if (!file_->ReadAt(start, 8, head) || U32(head, 0) != 0x0008FFFFu) return std::nullopt;
    std::uint32_t length = U32(head, 4);
    std::string text;
    if (length < 8 || !file_->ReadAt(start + 8, length - 8u, text)) return std::nullopt;
    return text;
}

} // namespace ktr::dbf
