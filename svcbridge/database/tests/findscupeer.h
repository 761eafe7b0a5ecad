// DCMTK's findscu as the reference of the query tests: run against a node
// on this computer, its matches read back from the files it writes.
#pragma once

#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace NQrTest {

// findscu's "-k" form of a key: "gggg,eeee", or "gggg,eeee=value".
inline std::string FindscuKey(NDcm::CTag tag, const std::string& value) {
    char key[16];
    std::snprintf(key, sizeof key, "%04x,%04x", tag.GetGroup(), tag.GetElem());
    return value.empty() ? std::string(key) : std::string(key) + "=" + value;
}

// Runs findscu with argv (program, options and keys) against port on this
// computer, its responses kept in out, and gives its matches in the order
// it received them.
inline std::deque<NDcm::CSet> FindscuMatches(std::vector<std::string> argv, const std::string& out, unsigned port) {
    ::mkdir(out.c_str(), 0755);
    argv.insert(argv.end(), {"-X", "-od", out, "127.0.0.1", std::to_string(port)});
    NNetTest::CProcess findscu(argv, out + ".log");
    EXPECT_EQ(findscu.Wait(NTest::kDeadlineMs), 0) << NTest::ReadFile(out + ".log");
    std::deque<NDcm::CSet> matches;
    for (const std::string& file : NTest::ListDir(out)) {
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        EXPECT_TRUE(strm.Open(CString::FromUtf8(out + "/" + file)));
        NDcm::PART10INFO info;
        EXPECT_TRUE(strm.ReadPart10Header(&info, nullptr) && strm.ReadSet(&matches.emplace_back(), 0xFFFFFFFF));
    }
    return matches;
}

} // namespace NQrTest
