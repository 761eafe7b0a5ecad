// Test support for pictures that leave a viewport: the grab of a surface as
// a BMP file that ImageMagick reads, the audit trail's records as sqlite3
// reads them back; the user who may not export studies is in
// viewerauthority_fixture.h.
#pragma once

#include "viewerauthority_fixture.h"

#include "authority/auditstore.h"
#include "authority/noauthority.h"
#include "pixelvane/copybitmap.h"
#include "platform/permgate/permgate.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// The surface as the device-independent bitmap a copy makes, behind a file header.
inline void WriteGrabBmp(CVSurface* surface, const std::string& file) {
    const CVCopyBitmap bitmap(surface, true);
    std::vector<unsigned char> grab(14 + static_cast<std::size_t>(bitmap.GetDibLength()));
    EXPECT_TRUE(bitmap.WriteDib(grab.data() + 14));
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) grab[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    grab[0] = 'B';
    grab[1] = 'M';
    put32(2, static_cast<std::uint32_t>(grab.size()));
    put32(10, 14 + static_cast<std::uint32_t>(bitmap.GetHeaderSize()));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(grab.data()), static_cast<std::streamsize>(grab.size()));
}

// The stored audit records as "type|reason|study" lines; "" without a store.
inline std::string AuditRecords() {
    const std::string path = CAuditStore::DefaultPath().ToUtf8();
    if (!std::ifstream(path)) return "";
    std::string out;
    EXPECT_EQ(Run("sqlite3 '" + path + "' \"SELECT type, reason, study FROM audit ORDER BY id\"", &out), 0);
    return out;
}

} // namespace NTest
