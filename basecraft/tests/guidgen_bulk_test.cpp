// Many UIDs from many threads at once: all distinct, all valid, and valid
// for an outside DICOM validator (dciodvfy of dicom3tools) in a real file
// made by DCMTK's dump2dcm.
#include "basecraft/guid.h"
#include "basecraft/guidgen.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 25000;
constexpr std::size_t kPerFile = 5000;

const wchar_t* const kDataTypes[] = {
    OSTREL_UID_DATA_PATIENT, OSTREL_UID_DATA_STUDY,    OSTREL_UID_DATA_SERIES,  OSTREL_UID_DATA_IMAGES,
    OSTREL_UID_DATA_FILE,    OSTREL_UID_DATA_JOB,      OSTREL_UID_DATA_RECORD,  OSTREL_UID_DATA_PRESSTATE,
    OSTREL_UID_DATA_KEYNOTE, OSTREL_UID_DATA_DICOMDIR, OSTREL_UID_DATA_BLOCKID, OSTREL_UID_DATA_WORKLIST,
};

// A Raw Data object whose Referenced Instance Sequence names every UID of
// the list; the object's own UIDs are the first four of the list.
void WriteDump(const std::string& path, const std::vector<std::string>& uids) {
    std::ofstream out(path);
    out << "(0002,0001) OB 00\\01\n"
           "(0002,0002) UI =RawDataStorage\n"
        << "(0002,0003) UI " << uids[0] << "\n"
        << "(0002,0010) UI =LittleEndianExplicit\n"
           "(0002,0012) UI 1.2.999.31.4107.2.20060808.1\n"
           "(0002,0013) SH Davrel_DCM06_1\n"
           "(0008,0016) UI =RawDataStorage\n"
        << "(0008,0018) UI " << uids[0] << "\n"
        << "(0008,0020) DA 20240229\n(0008,0023) DA 20240229\n(0008,0030) TM 102030\n(0008,0033) TM 102030\n"
           "(0008,0050) SH 1\n(0008,0060) CS OT\n(0008,0070) LO Lumivue\n(0008,0090) PN Doe^John\n"
        << "(0008,114a) SQ (Sequence with undefined length)\n";
    for (const std::string& uid : uids) {
        out << "(fffe,e000) na (Item with undefined length)\n"
               "(0008,1150) UI =CTImageStorage\n"
            << "(0008,1155) UI " << uid << "\n"
            << "(0040,a170) SQ (Sequence with undefined length)\n"
               "(fffe,e000) na (Item with undefined length)\n"
               "(0008,0100) SH 121311\n(0008,0102) SH DCM\n(0008,0104) LO Localizer\n"
               "(fffe,e00d) na (ItemDelimitationItem)\n"
               "(fffe,e0dd) na (SequenceDelimitationItem)\n"
               "(fffe,e00d) na (ItemDelimitationItem)\n";
    }
    out << "(fffe,e0dd) na (SequenceDelimitationItem)\n"
        << "(0008,9123) UI " << uids[1] << "\n"
        << "(0010,0010) PN Test^Patient\n(0010,0020) LO 12345\n(0010,0030) DA 19700101\n(0010,0040) CS O\n"
        << "(0020,000d) UI " << uids[2] << "\n"
        << "(0020,000e) UI " << uids[3] << "\n"
        << "(0020,0010) SH 1\n(0020,0011) IS 1\n(0020,0013) IS 1\n(0020,0060) CS\n"
           "(0040,0555) SQ (Sequence with undefined length)\n"
           "(fffe,e0dd) na (SequenceDelimitationItem)\n";
}

// Exit status and output of the validator on the file made from the dump.
struct CVerdict {
    int status = -1;
    std::string output;
};

CVerdict Validate(const std::string& dump, const std::string& file) {
    CVerdict verdict;
    if (NTest::Run("dump2dcm '" + dump + "' '" + file + "' 2>&1", &verdict.output) != 0) return verdict;
    verdict.status = NTest::Run("dciodvfy '" + file + "' 2>&1", &verdict.output);
    return verdict;
}

TEST(GuidGeneratorBulk, ManyThreadsDistinctAndValidForDciodvfy) {
    ASSERT_EQ(NTest::Run("command -v dump2dcm dciodvfy >/dev/null"), 0) << "dcmtk and dicom3tools are needed";
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"31337"));

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::vector<std::string>> perThread(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &perThread] {
            std::vector<std::string>& out = perThread[static_cast<std::size_t>(t)];
            out.reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i)
                out.push_back(CGUID::GenerateUID(kDataTypes[(t + i) % std::size(kDataTypes)]).ToString().ToUtf8());
        });
    }
    for (std::thread& thread : threads) thread.join();
    RecordProperty(
        "generation_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));

    std::unordered_set<std::string> seen;
    for (const auto& uids : perThread) {
        for (const std::string& uid : uids) {
            ASSERT_LE(uid.size(), 64u) << uid;
            ASSERT_TRUE(CGUID::IsValidDicomUID(CGUID(CString::FromUtf8(uid)))) << uid;
            ASSERT_TRUE(seen.insert(uid).second) << "repeated: " << uid;
        }
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));

    // Files of a few thousand UIDs, validated side by side: the validator's
    // time grows faster than the number of items in a sequence.
    std::vector<std::vector<std::string>> files;
    for (const auto& uids : perThread)
        for (std::size_t first = 0; first < uids.size(); first += kPerFile)
            files.emplace_back(uids.begin() + static_cast<long>(first),
                               uids.begin() + static_cast<long>(std::min(uids.size(), first + kPerFile)));
    NTest::CTempDir dir;
    for (std::size_t wave = 0; wave < files.size(); wave += kThreads) {
        std::vector<std::future<CVerdict>> verdicts;
        for (std::size_t f = wave; f < std::min(files.size(), wave + kThreads); ++f) {
            const std::string dump = dir / ("uids" + std::to_string(f) + ".dump");
            WriteDump(dump, files[f]);
            verdicts.push_back(
                std::async(std::launch::async, Validate, dump, dir / ("uids" + std::to_string(f) + ".dcm")));
        }
        for (auto& future : verdicts) {
            const CVerdict verdict = future.get();
            EXPECT_EQ(verdict.status, 0) << verdict.output;
            EXPECT_EQ(verdict.output.find("Error"), std::string::npos) << verdict.output;
        }
    }
}

} // namespace
