// Helpers of the engine tests: codes and streams as strings of '0' and '1',
// words from bit strings, and engines made on a description.
#pragma once

#include "finepack/engines/blockstream.h"
#include "finepack/engines/ceimagedesc.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace NFinePackTest {

inline std::string Bits(const NCeCoder::CCode& code) {
    std::string bits;
    for (int i = code.length - 1; i >= 0; --i) bits += (code.bits >> i & 1) != 0 ? '1' : '0';
    return bits;
}

inline std::string Bits(std::uint32_t value, int length) { return Bits(NCeCoder::CCode{value, length}); }

inline std::string Ones(int n) { return std::string(static_cast<std::size_t>(n), '1'); }
inline std::string Zeros(int n) { return std::string(static_cast<std::size_t>(n), '0'); }

// Big-endian bytes of a bit string, which must fill whole words.
inline std::vector<std::uint8_t> Pack(const std::string& bits) {
    std::vector<std::uint8_t> bytes(bits.size() / 8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return bytes;
}

// The end as a stream writes it after `stream` bits: marker, zero bits to a
// whole word, the zero word and the sum.
inline std::string End(const std::string& stream, std::uint32_t sum) {
    std::string bits = stream + Ones(16) + "0";
    bits += Zeros(static_cast<int>((32 - bits.size() % 32) % 32));
    return bits + Zeros(32) + Bits(sum, 32);
}

inline CEImageDesc Describe(const char* photometric, int rows, int columns, int allocated, int stored,
                            bool isSigned = false) {
    CEImageDesc desc;
    desc.photometric = photometric;
    desc.rows = rows;
    desc.columns = columns;
    desc.bitsAllocated = allocated;
    desc.bitsStored = stored;
    desc.highBit = stored - 1;
    desc.isSigned = isSigned ? 1 : 0;
    desc.samplesPerPixel = desc.GetSampleCount();
    return desc;
}

// A destination aligned for any engine.
struct CWords {
    explicit CWords(std::size_t bytes) : words((bytes + 3) / 4 + 1) {}
    std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(words.data()); }
    std::vector<std::uint32_t> words;
};

// One of pydicom's images as gen_engine_cases.py wrote it into `folder`:
// its description and its pixels (colour as planes).
struct SImage {
    std::string name;
    int rows = 0, columns = 0, allocated = 0, stored = 0, samples = 0;
    bool isSigned = false;
    std::string pixels;
};

inline SImage LoadCase(const std::string& folder, const std::string& name) {
    for (const std::string& line : NTest::ReadLines(folder + "/cases.txt")) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 7 || f[0] != name) continue;
        return SImage{f[0],
                      std::stoi(f[1]),
                      std::stoi(f[2]),
                      std::stoi(f[3]),
                      std::stoi(f[4]),
                      std::stoi(f[6]),
                      f[5] == "1",
                      NTest::ReadFile(folder + "/" + name + ".pixels")};
    }
    ADD_FAILURE() << "no case " << name;
    return {};
}

} // namespace NFinePackTest
