// OSTREL_ID: the 12-byte head of every service message block: four code
// characters (not NUL-terminated), then the block's total length and the
// message's version, unsigned 32-bit little-endian. A block is an array of
// bytes that starts with its head; whoever holds it frees it with
// OstrelFreeBlock (or holds it in a COstrelBlock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>

struct OSTREL_ID {
    char code[4];
    unsigned char length[4];
    unsigned char version[4];

    std::uint32_t GetLength() const;
    void SetLength(std::uint32_t value);
    std::uint32_t GetVersion() const;
    void SetVersion(std::uint32_t value);
};
static_assert(sizeof(OSTREL_ID) == 12 && alignof(OSTREL_ID) == 1, "the head is 12 bytes in any block");

// A new block of size bytes (at least a head), all zero.
OSTREL_ID* OstrelAllocBlock(std::size_t size);
void OstrelFreeBlock(OSTREL_ID* block);

struct COstrelBlockDelete {
    void operator()(OSTREL_ID* block) const { OstrelFreeBlock(block); }
};
using COstrelBlock = std::unique_ptr<OSTREL_ID, COstrelBlockDelete>;

// The code, eight blanks (one blank right-aligned in a field of 8) and the
// version in lower-case hexadecimal: "Init        20000". A code byte that
// is not printable ASCII shows as '.', so that a broken block cannot put
// control characters into a log line.
std::wostream& operator<<(std::wostream& os, const OSTREL_ID& head);
