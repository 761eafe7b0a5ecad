// Test support for the hanging-protocol engine: images made by dump2dcm and
// read through the object model into studies of their own.
#pragma once

#include "modeltest.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NTest {

// Part 10 files written by DCMTK's dump2dcm from dump texts, read back by
// our reader and hung into studies as images.
class CDumpedImages {
public:
    // An MR image with the given extra dump lines; null (with a test
    // failure) when dump2dcm or our reader fails.
    std::unique_ptr<NDcm::CSet> Dump(const std::string& sop, const std::string& lines) {
        const std::string text = "(0008,0016) UI =MRImageStorage\n(0008,0018) UI [" + sop + "]\n" + lines;
        const std::string base = m_dir / ("img" + std::to_string(m_count++));
        WriteFile(base + ".txt", text);
        std::string output;
        if (Run("dump2dcm -q +te " + base + ".txt " + base + ".dcm 2>&1", &output) != 0) {
            ADD_FAILURE() << "dump2dcm (from DCMTK, scripts/deps.sh installs it) failed: " << output;
            return nullptr;
        }
        std::unique_ptr<NDcm::CSet> set = ReadPart10(base + ".dcm");
        if (!set) ADD_FAILURE() << "our reader refused " << base << ".dcm";
        return set;
    }

private:
    CTempDir m_dir;
    int m_count = 0;
};

} // namespace NTest
