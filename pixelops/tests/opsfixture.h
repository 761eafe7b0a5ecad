// Test support of PixelOps: the pydicom peer script with its fixtures
// (written once per test program), images read from and saved to files,
// and the pixel bytes of an image's frames.
#pragma once

#include "basecraft/guidts.h"
#include "basecraft/rg.h"
#include "modelcore/image.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace NOpsTest {

inline int Peer(const std::string& args, std::string* output = nullptr) {
    return NTest::Run("/usr/bin/python3 " LV_PIXELOPS_PEER " " + args + " 2>&1", output);
}

// The folder of the peer's fixtures: grey8, grey16, rgb, rgbplanar, ybr,
// palette, ct12u, ct12s, ct16s and overlay (".dcm").
inline std::string Fixture(const std::string& name) {
    static NTest::CTempDir folder;
    static const bool made = Peer("fixtures " + folder.Path()) == 0;
    EXPECT_TRUE(made) << "the peer could not write its fixtures";
    return folder / (name + ".dcm");
}

inline std::unique_ptr<CDImage> Load(const std::string& path) {
    return std::make_unique<CDImage>(CString::FromUtf8(path));
}

inline bool Save(CDImage* image, const std::string& path) {
    return image->Save(CString::FromUtf8(path), NDcm::uidTSExplicitLittleEndian);
}

// Every frame's encoded bytes, one after the other.
inline std::string PixelBytes(const CDImage& image) {
    std::string bytes;
    for (int f = 0; f < image.GetFrameCount(); ++f) {
        const CFileStore store = image.GetEncodedPixelData(f);
        std::string frame(store.GetLength(), '\0');
        if (store.IsMemory())
            frame.assign(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
        else
            store.Read(reinterpret_cast<BYTE*>(frame.data()));
        bytes += frame;
    }
    return bytes;
}

} // namespace NOpsTest
