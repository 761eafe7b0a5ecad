// Test support for the presentation values: LUT items made in a line, the
// VOI LUT item of a file, and what pydicom's voi_peer.py answers.
#pragma once

#include "filetest.h"
#include "modeltest.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace NTest {

inline const NDcm::CTag kLUTDescriptor(0x0028, 0x3002);
inline const NDcm::CTag kLUTExplanation(0x0028, 0x3003);
inline const NDcm::CTag kLUTData(0x0028, 0x3006);
inline const NDcm::CTag kVOILUTSequence(0x0028, 0x3010);

inline const std::string kVoiPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_VOI_PEER;

// A LUT item: the descriptor as signed or unsigned numbers, data words as
// OW (none: no LUT Data), and an explanation when given.
inline std::unique_ptr<NDcm::CSet> MakeLutItem(std::vector<int> descriptor, const std::vector<unsigned>& words,
                                               const wchar_t* explanation = L"LUT1", bool ss = false,
                                               bool withData = true) {
    auto item = std::make_unique<NDcm::CSet>();
    NDcm::CValue d(ss ? NDcm::EVR_SS : NDcm::EVR_US);
    RG<int> values;
    for (int v : descriptor) values.Add(v);
    d.Set(values);
    item->InsertValueImpl(kLUTDescriptor, &d);
    if (explanation) item->InsertValue(kLUTExplanation, CString(explanation));
    if (withData) {
        RG<unsigned int> data;
        for (unsigned w : words) data.Add(w);
        item->InsertValue(kLUTData, data);
    }
    return item;
}

// The first item of a sequence of a file's data set.
inline const NDcm::CSet* FirstItem(const NDcm::CSet& set, NDcm::CTag sequence) {
    const NDcm::CSequence* s = set.GetSequence(sequence);
    return s && s->GetSize() > 0 ? &s->GetAt(0) : nullptr;
}

// Output lines of a command, failing the test when it fails.
inline std::vector<std::string> PeerLines(const std::string& command) {
    std::string out;
    EXPECT_EQ(Run(command + " 2>&1", &out), 0) << command << "\n" << out;
    return NonEmptyLines(out);
}

// "value output" lines as a map.
inline std::map<int, double> PeerMapping(const std::string& command) {
    std::map<int, double> mapping;
    for (const std::string& line : PeerLines(command)) {
        std::istringstream in(line);
        int v = 0;
        double out = 0;
        if (in >> v >> out) mapping[v] = out;
    }
    return mapping;
}

} // namespace NTest
