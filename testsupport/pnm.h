// Test support: the samples of a binary PNM file (as djpeg and dcm2pnm write
// them), after its header.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace NTest {

inline std::string PnmSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace NTest
