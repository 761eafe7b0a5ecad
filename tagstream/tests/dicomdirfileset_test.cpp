// A DICOMDIR built over a file set of mixed objects that lack keys their
// records need (gen_dicomdir_fileset.py makes it with pydicom: three
// transfer syntaxes, RT, SR, presentation states, waveforms, four
// character sets): dciodvfy finds no error, pydicom's FileSet finds every
// object under its record type, and the keys filled in are those that
// DCMTK's dcmmkdir fills in over the same files.
#include "dicomdirfixture.h"
#include "testsupport/dciodvfy.h"

#include <algorithm>
#include <filesystem>
#include <set>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicomdirfileset_test {

using namespace NDcm;

namespace fs = std::filesystem;

const std::string kScript = std::string(LV_PYDICOM_PYTHON) + " -W ignore " + LV_DICOMDIR_FILESET;

std::vector<std::string> Lines(const std::string& command) {
    std::string out;
    NTest::Run(command, &out);
    return NTest::NonEmptyLines(out);
}

// What dciodvfy reports as errors of the file; a missing or aborting
// dciodvfy fails the test.
std::vector<std::string> DciodvfyErrors(const std::string& path) { return NTest::Dciodvfy(path).errors; }

class DicomDirFileSet : public NTest::CDicomDirTest {
protected:
    // The objects' paths below folder, in the order they were made.
    static std::vector<std::string> MakeFileSet(const std::string& folder) {
        return Lines(kScript + " '" + folder + "'");
    }
};

TEST_F(DicomDirFileSet, MixedObjectsWithMissingKeys) {
    const std::vector<std::string> relative = MakeFileSet(m_dir.Path());
    ASSERT_GE(relative.size(), 25u) << "the script made no file set";
    RG<CString> paths, fileIds;
    for (std::string id : relative) {
        paths.Add(CString::FromUtf8(m_dir / id));
        std::replace(id.begin(), id.end(), '/', '\\');
        fileIds.Add(CString::FromUtf8(id));
    }
    CDicomDir dir(Root());
    ASSERT_TRUE(dir.Create(paths, fileIds));
    EXPECT_EQ(DciodvfyErrors(Index()), std::vector<std::string>{});

    // pydicom's FileSet finds every object, under the record type its SOP
    // class takes.
    std::vector<std::string> expected;
    for (int i = 0; i < paths.GetSize(); ++i) {
        CSet set;
        PART10INFO info;
        CStrm strm(CStrm::modeRead);
        ASSERT_TRUE(strm.Open(paths[i]) && strm.ReadPart10Header(&info, nullptr));
        const CDicomDirRecordType* type = CDicomDirRecordType::FindInstanceFromUID(info.m_sopClassUID);
        ASSERT_NE(type, nullptr);
        expected.push_back(type->GetType().ToUtf8() + " " + info.m_sopInstanceUID.ToString().ToUtf8() + " " +
                           paths[i].ToUtf8());
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found = Lines(std::string(LV_PYDICOM_PYTHON) +
                                           " -W ignore -c 'import sys\nfrom pydicom.fileset import FileSet\n"
                                           "for i in FileSet(sys.argv[1]): print(i.node.record_type, "
                                           "i.SOPInstanceUID, i.path)' " +
                                           Index());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    const std::string types = ::testing::PrintToString(expected);
    for (const char* type : {"IMAGE", "PRESENTATION", "RT DOSE", "RT PLAN", "RT STRUCTURE SET", "SR DOCUMENT",
                             "WAVEFORM"})
        EXPECT_NE(types.find(type), std::string::npos) << type;

    // dcmmkdir, inventing what is missing, over the same files in the same
    // order in a folder of its own: the same records with the same keys.
    const std::string peer = m_dir / "peer";
    fs::create_directories(peer);
    fs::copy(m_dir / "DICOM", peer + "/DICOM", fs::copy_options::recursive);
    std::string files, out;
    for (const std::string& id : relative) files += " '" + id + "'";
    ASSERT_EQ(NTest::Run("cd '" + peer + "' && dcmmkdir -q +I -Nxc" + files + " 2>&1", &out), 0) << out;
    // Where dcmmkdir puts a patient's second study under the same patient
    // record, ours makes a patient record of its own for each study, with
    // the same keys: compared as sets.
    const auto records = [&](const std::string& index) {
        const std::vector<std::string> lines = Lines(kScript + " --records '" + index + "' --keys");
        return std::set<std::string>(lines.begin(), lines.end());
    };
    const std::set<std::string> ours = records(Index());
    EXPECT_EQ(ours.size(), 4u + 6 + 10 + relative.size()) << "patients, studies, series and objects";
    EXPECT_EQ(ours, records(peer + "/DICOMDIR"));
}

} // namespace dicomdirfileset_test
