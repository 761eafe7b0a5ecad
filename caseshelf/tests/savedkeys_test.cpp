// The keys of the patient, study, series and image records that the store
// writes for objects that lack them: those that DCMTK's dcmmkdir writes
// over the same files are there, with the objects' values where they have
// them, and dciodvfy finds the store's DICOMDIR complete.
#include "caseshelf/savestrategy.h"

#include "basecraft/guidgen.h"
#include "caseshelf/tests/dicomdirerrors.h"
#include "modelcore/image.h"
#include "modelcore/study.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace savedkeys_test {

const std::string kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// "TYPE tag value" per element of each directory record, but the directory's
// own elements (group 0004), the character set, private elements and the
// Image Type that dcmmkdir adds of its own.
std::map<std::string, std::map<std::string, std::string>> RecordKeys(const std::string& dicomdir) {
    const std::string script =
        "import sys, pydicom\n"
        "for r in pydicom.dcmread(sys.argv[1]).DirectoryRecordSequence:\n"
        "    for e in r:\n"
        "        if e.tag.group != 0x0004 and not e.tag.is_private and e.tag not in (0x00080005, 0x00080008):\n"
        "            print(r.DirectoryRecordType, '%08X' % e.tag, str(e.value) if e.value is not None else '')\n";
    NTest::WriteFile(dicomdir + ".py", script);
    std::string out;
    std::map<std::string, std::map<std::string, std::string>> keys;
    if (NTest::Run(std::string(LV_PYDICOM_PYTHON) + " '" + dicomdir + ".py' '" + dicomdir + "' 2>&1", &out) != 0) {
        keys["error"]["output"] = out;
        return keys;
    }
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
        keys[line.substr(0, first)][line.substr(first + 1, second - first - 1)] =
            second == std::string::npos ? std::string() : line.substr(second + 1);
    }
    return keys;
}

std::set<std::string> Tags(const std::map<std::string, std::string>& record) {
    std::set<std::string> tags;
    for (const auto& [tag, value] : record) tags.insert(tag);
    return tags;
}

class SavedKeys : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"44")); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(SavedKeys, RecordsOfObjectsWithoutTheirKeysHoldThoseOfDcmmkdir) {
    // What the objects lack: each record type's type 1 keys that a writer
    // derives or invents, and its type 2 keys.
    const std::string removed = "-ea '(0010,0020)' -ea '(0008,0020)' -ea '(0008,0030)' -ea '(0008,0050)' "
                                "-ea '(0008,1030)' -ea '(0020,0010)' -ea '(0020,0011)' -ea '(0020,0013)'";
    // Derived or invented (the time of writing among them): the store's values
    // may differ from DCMTK's own.
    const std::set<std::string> invented = {"00100020", "00200010", "00200011", "00200013", "00080020", "00080030"};
    for (const char* name : {"CT_small.dcm", "MR_small.dcm"}) {
        SCOPED_TRACE(name);
        const std::string files = m_dir / (std::string("files-") + name);
        const std::string file = files + "/OBJECT";
        std::string out;
        ASSERT_EQ(NTest::Run("mkdir '" + files + "' && cp '" + kPydicomFiles + name + "' '" + file +
                                 "' && dcmodify -nb -imt " + removed + " '" + file + "' 2>&1",
                             &out),
                  0)
            << out;
        ASSERT_EQ(NTest::Run("cd '" + files + "' && dcmmkdir -q --invent OBJECT 2>&1", &out), 0) << out;

        auto study = std::make_unique<CDStudy>();
        ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(file))));
        const std::string folder = m_dir / (std::string("store-") + name);
        NCaseShelf::CSaveStrategy save(CString::FromUtf8(folder), NCaseShelf::CSaveStrategy::typeStudy, CString());
        ASSERT_TRUE(save.SaveStudy(*study, nullptr, COstrelTick()));

        EXPECT_EQ(NTest::StoreDicomDirErrors(folder), std::vector<std::string>());
        const auto ours = RecordKeys(folder + "/DICOMDIR");
        const auto peer = RecordKeys(files + "/DICOMDIR");
        ASSERT_EQ(peer.count("error"), 0u) << peer.at("error").at("output");
        ASSERT_EQ(ours.count("error"), 0u) << ours.at("error").at("output");
        for (const char* type : {"PATIENT", "STUDY", "SERIES", "IMAGE"}) {
            SCOPED_TRACE(type);
            ASSERT_EQ(peer.count(type), 1u);
            ASSERT_EQ(ours.count(type), 1u);
            const auto& mine = ours.at(type);
            const auto& theirs = peer.at(type);
            EXPECT_EQ(Tags(mine), Tags(theirs));
            for (const auto& [tag, value] : theirs) {
                const auto found = mine.find(tag);
                if (found == mine.end()) continue;
                if (invented.count(tag)) {
                    EXPECT_NE(found->second, "") << tag;
                } else {
                    EXPECT_EQ(found->second, value) << tag;
                }
            }
        }
    }
}

} // namespace savedkeys_test
