// Test support: an image's decoded frames one after the other, as pydicom
// lays out the pixels it reads (pixel_array.tobytes()).
#pragma once

#include "basecraft/filestore.h"
#include "modelcore/image.h"

#include <gtest/gtest.h>

#include <string>

namespace NTest {

inline std::string DecodedPixels(CDImage* image) {
    std::string bytes;
    for (int i = 0; i < image->GetFrameCount(); ++i) {
        CFileStore frame;
        EXPECT_TRUE(image->GetDecodedPixelData(&frame, i)) << "frame " << i;
        std::string plain(frame.GetLength(), '\0');
        if (frame.IsMemory())
            plain.assign(reinterpret_cast<const char*>(frame.GetData()), frame.GetLength());
        else
            plain.resize(frame.Read(reinterpret_cast<BYTE*>(plain.data())));
        bytes += plain;
    }
    return bytes;
}

} // namespace NTest
