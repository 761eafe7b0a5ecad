// A long series, whose objects are made on several threads: they join the
// study in the records' order, and what a record logs, or a broken record
// that ends the series, comes out as a load of one record at a time gives it.
#include "caseshelf/loadstrategy.h"
#include "caseshelf/storelayout.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/set.h"

#include "fileset.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using NCaseShelf::CLoadStrategy;
using NTest::CFileSet;
using NTest::Describe;
using NTest::kGSPS;
using NTest::kMR;
using CNode = CFileSet::CNode;

namespace {

constexpr int kRecords = 300;

std::wstring Sop(int i) { return L"2.25.5." + std::to_wstring(i); }

std::string FileId(int i) { return "SDY00000\\SRS00000\\IMG" + std::to_string(10000 + i) + ".DCM"; }

// The series' images as Describe gives them, from..to (records' order), leaving out those skipped.
std::string Images(int from, int to, std::initializer_list<int> skipped = {}) {
    std::string out = "[2.25.5:";
    for (int i = from; i < to; ++i)
        if (std::find(skipped.begin(), skipped.end(), i) == skipped.end()) out += " 2.25.5." + std::to_string(i);
    return out + "]";
}

TEST(LoadStrategy, ALongSeriesLoadsInTheRecordsOrderAndLogsAsOneRecordAtATime) {
    // A record may be made differently; all have the same instance number,
    // so that the order they join in is the order the series shows.
    using Special = std::function<CNode*(CFileSet&, CNode * series, int i)>;
    struct SCase {
        const char* name;
        std::map<int, Special> special;
        std::string expected;
        std::map<int, int> logged; // message id: times
    };
    const Special noFileReference = [](CFileSet& fs, CNode* series, int i) {
        return fs.Object(series, Sop(i).c_str(), kMR, "", false);
    };
    const Special stateInImageRecord = [](CFileSet& fs, CNode* series, int i) {
        CNode* node = fs.Object(series, Sop(i).c_str(), kMR, FileId(i), false);
        node->GetSet().InsertValue(NDcm::CTag(0x0004, 0x1510), CString(kGSPS));
        return node;
    };
    const SCase cases[] = {
        {"every record an image", {}, Images(0, kRecords), {{11387, 0}, {11389, 0}}},
        {"a record without a file reference ends the series there: what follows logs nothing",
         {{150, noFileReference}, {200, stateInImageRecord}, {250, noFileReference}},
         Images(0, 150),
         {{11389, 1}, {11387, 1}, {11391, 0}}},
        {"a state in an image record loads with its warning, once",
         {{200, stateInImageRecord}},
         Images(0, kRecords, {200}) + " PR 2.25.5.200",
         {{11391, 1}, {11387, 0}}},
        {"a movie beside its still is left out",
         {{100, [](CFileSet& fs, CNode* series,
                   int i) { return fs.Object(series, Sop(i).c_str(), kMR, "SDY00000\\SRS00000\\MOVIE", false); }},
          {101, [](CFileSet& fs, CNode* series,
                   int i) { return fs.Object(series, Sop(i).c_str(), kMR, "SDY00000\\SRS00000\\STILL"); }}},
         Images(0, kRecords, {100}),
         {{11387, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
        CNode* series = fs.Series(fs.Study(fs.Patient(L"P1"), L"2.25.1"), L"2.25.5", L"1");
        for (int i = 0; i < kRecords; ++i) {
            const auto special = c.special.find(i);
            if (special != c.special.end())
                special->second(fs, series, i);
            else
                fs.Object(series, Sop(i).c_str(), kMR, FileId(i), false);
        }
        ASSERT_TRUE(fs.Write());
        NTest::CTempDir logDir;
        NTest::CLogCapture log(logDir / "log.txt");
        const std::unique_ptr<CDPatient> patient = CLoadStrategy(CString::FromUtf8(fs.Path()), false, false).LoadAll();
        EXPECT_EQ(Describe(patient.get()), c.expected);
        for (const auto& [id, times] : c.logged) EXPECT_EQ(log.Count({":" + std::to_string(id) + "]"}), times) << id;
    }
}

} // namespace
