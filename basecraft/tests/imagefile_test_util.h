// Helpers of the BMP and TIFF tests: loading a file image, reading it with
// a codec the way callers do, and running ImageMagick.
#pragma once

#include "basecraft/bmpfile.h"
#include "basecraft/tifffile.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace NTest {

using Bytes = std::vector<BYTE>;

inline Bytes Load(const std::string& path) {
    const std::string s = ReadFile(path);
    return Bytes(s.begin(), s.end());
}

inline void Save(const std::string& path, const Bytes& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Reads a BMP file image as a caller does; the pixels when all steps pass.
inline int ReadBmp(CGFileFormatBmp& bmp, const Bytes& file, Bytes* pixels) {
    if (!bmp.CheckFile(file.data(), file.size())) return 0;
    const BYTE* header = file.data() + 14;
    const std::size_t size = file.size() - 14;
    if (!bmp.SetImageInfo(header, size)) return 0;
    pixels->assign(bmp.GetImageDataSize(), 0xCD);
    return bmp.GetImageData(header, size, pixels->data(), pixels->size());
}

inline int ReadTiff(CGFileFormatTiff& tiff, const Bytes& file, Bytes* pixels) {
    if (!tiff.SetImageInfo(file.data(), file.size())) return 0;
    pixels->assign(tiff.GetImageDataSize(), 0xCD);
    return tiff.GetImageData(file.data(), file.size(), pixels->data(), pixels->size());
}

// The output of a shell command that must succeed.
inline std::string Output(const std::string& command) {
    std::string out;
    EXPECT_EQ(Run(command, &out), 0) << command;
    return out;
}

// The pixels of an image file as ImageMagick decodes them ("rgb" or "gray").
inline Bytes MagickPixels(const std::string& path, const std::string& format) {
    const std::string out = Output("convert '" + path + "' -depth 8 " + format + ":-");
    return Bytes(out.begin(), out.end());
}

} // namespace NTest
