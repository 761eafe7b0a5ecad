// Test helpers for message blocks: expected bytes written down field by
// field as the layout tables give them, the bytes of a block, and a message
// whose fields a test lists as it needs them.
#pragma once

#include "fieldkit/message.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NTest {

class CBytes {
public:
    // The text's bytes, then zeros up to width (when width is larger).
    CBytes& Text(std::string_view text, std::size_t width = 0) {
        m_bytes += text;
        if (width > text.size()) Zero(width - text.size());
        return *this;
    }
    CBytes& Zero(std::size_t count) {
        m_bytes.append(count, '\0');
        return *this;
    }
    CBytes& U16(std::uint16_t value) { return Little(value, 2); }
    CBytes& U32(std::uint32_t value) { return Little(value, 4); }
    // Zeros up to the given size.
    CBytes& PadTo(std::size_t size) { return Zero(size > m_bytes.size() ? size - m_bytes.size() : 0); }
    // A block head.
    CBytes& Head(const char* code, std::uint32_t length, std::uint32_t version) {
        return Text(std::string_view(code, 4)).U32(length).U32(version);
    }
    const std::string& Str() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    CBytes& Little(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) m_bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        return *this;
    }
    std::string m_bytes;
};

// The bytes of a block, as many as its head says.
inline std::string BlockBytes(const OSTREL_ID* block) {
    return block ? std::string(reinterpret_cast<const char*>(block), block->GetLength()) : std::string();
}

// Empty when the two byte strings are equal; else where they first differ,
// with the 16 bytes from there of each in hexadecimal.
inline std::string Difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return std::string();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    auto hex = [at](const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out += {' ', digits[b >> 4], digits[b & 15]};
        }
        return out;
    };
    return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
           "; first difference at " + std::to_string(at) + ":" + hex(actual) + " instead of" + hex(expected);
}

// A message of the fields a test adds, in the order it adds them.
class CTestMessage : public CDMessage {
public:
    explicit CTestMessage(const char* code = "Test", unsigned long version = 0x10001)
        : CDMessage(code, version, 20001, 20002) {}
    // The message's code, version and flags; fields are each test message's own.
    CTestMessage(const CTestMessage& other) : CDMessage(other) {}

    // A new field of type F; bit >= 0 makes it optional under that presence bit.
    template <class F>
    F& Add(int bit = -1) {
        auto field = std::make_unique<F>();
        F& added = *field;
        m_fields.emplace_back(std::move(field), bit);
        return added;
    }

protected:
    std::vector<SField> GetFields() const override {
        std::vector<SField> fields;
        for (const auto& [field, bit] : m_fields) fields.push_back({field.get(), bit});
        return fields;
    }

private:
    std::vector<std::pair<std::unique_ptr<CD_OSTREL_BASE>, int>> m_fields;
};

} // namespace NTest
