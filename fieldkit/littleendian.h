// Little-endian numbers in message blocks, written and read byte by byte so
// that neither the host's byte order nor the alignment of a slot matters;
// and the rounding of block sizes to multiples of 8.
#pragma once

#include <bit>
#include <cstdint>

namespace NFieldKit {

inline std::uint16_t GetU16(const void* at) {
    const auto* b = static_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
inline std::uint32_t GetU32(const void* at) {
    const auto* b = static_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
inline std::uint64_t GetU64(const void* at) {
    const auto* b = static_cast<const unsigned char*>(at);
    return static_cast<std::uint64_t>(GetU32(b + 4)) << 32 | GetU32(b);
}
inline void PutU16(void* at, std::uint16_t value) {
    auto* b = static_cast<unsigned char*>(at);
    b[0] = static_cast<unsigned char>(value);
    b[1] = static_cast<unsigned char>(value >> 8);
}
inline void PutU32(void* at, std::uint32_t value) {
    auto* b = static_cast<unsigned char*>(at);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void PutU64(void* at, std::uint64_t value) {
    auto* b = static_cast<unsigned char*>(at);
    PutU32(b, static_cast<std::uint32_t>(value));
    PutU32(b + 4, static_cast<std::uint32_t>(value >> 32));
}
inline float GetFloat(const void* at) { return std::bit_cast<float>(GetU32(at)); }
inline double GetDouble(const void* at) { return std::bit_cast<double>(GetU64(at)); }
inline void PutFloat(void* at, float value) { PutU32(at, std::bit_cast<std::uint32_t>(value)); }
inline void PutDouble(void* at, double value) { PutU64(at, std::bit_cast<std::uint64_t>(value)); }

// The smallest multiple of 8 that is not below x.
constexpr std::uint64_t Align8(std::uint64_t x) { return (x + 7) - (x + 7) % 8; }

} // namespace NFieldKit
