/*
 * Builds event blocks as one allocation of head, id and data, and moves texts between CString and
 * fixed-width ANSI fields.
 */
#include "svcbridge/wireformat.h"

#include "fieldkit/ansicodepage.h"
#include "fieldkit/littleendian.h"

#include <cstring>
#include <string>

namespace NSvcBridge {

COstrelBlock MakeEventBlock(std::uint32_t eventId, const void* data, std::size_t length) {
    // Subtracting on the limit's side keeps the check itself from wrapping: the longest accepted
    // length is 0xFFFFFFEF, which gives a block length of exactly 0xFFFFFFFF.
    if (length > 0xFFFFFFFFu - kEventHeadSize) return nullptr;
    COstrelBlock block(OstrelAllocBlock(kEventHeadSize + length));
    std::memcpy(block->code, "Even", 4);
    block->SetLength(static_cast<std::uint32_t>(kEventHeadSize + length));
    block->SetVersion(kCoreMessageVersion);
    auto* bytes = reinterpret_cast<unsigned char*>(block.get());
    NFieldKit::PutU32(bytes + sizeof(OSTREL_ID), eventId);
    // An event without data may pass a null pointer, as it is not read then.
    if (length) std::memcpy(bytes + kEventHeadSize, data, length);
    return block;
}

void PutAnsiText(char* field, std::size_t width, const CString& text) {
    const std::string bytes = NFieldKit::ToAnsi(text);
    std::memcpy(field, bytes.data(), bytes.size() < width ? bytes.size() : width);
}

CString GetAnsiText(const char* field, std::size_t width) { return NFieldKit::FromAnsi(field, strnlen(field, width)); }

} // namespace NSvcBridge
