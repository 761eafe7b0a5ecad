// Where the store puts a study's files and what its records hold: free
// names found on disk (any case), names kept when a study is saved again,
// the kinds of file set, and record contents that the reader takes apart.
#include "caseshelf/storelayout.h"
#include "caseshelf/storepath.h"

#include "modelcore/tests/modeltest.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include "tagstream/dicomdirrecordtype.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using NCaseShelf::CStoreLayout;

TEST(StoreLayout, FreeNamesFoundOnDisk) {
    struct SCase {
        const char* name;
        NCaseShelf::EFileSetType type;
        std::vector<std::string> existing; // folders end in "/"
        std::function<CString(const CStoreLayout&)> create;
        const wchar_t* expected;
        const char* made; // a folder that must exist afterwards, or null
    };
    const SCase cases[] = {
        {"study folder reused in a study set",
         NCaseShelf::fileSetStudy,
         {"SDY00000/"},
         [](const CStoreLayout& l) { return l.CreateStudyFolder(); },
         L"SDY00000",
         nullptr},
        {"study folder made in a change set",
         NCaseShelf::fileSetChange,
         {},
         [](const CStoreLayout& l) { return l.CreateStudyFolder(); },
         L"SDY00000",
         "SDY00000"},
        {"next study folder in a foreign set",
         NCaseShelf::fileSetForeign,
         {"DICOMDAT/SDY00000/"},
         [](const CStoreLayout& l) { return l.CreateStudyFolder(); },
         L"DICOMDAT\\SDY00001",
         "DICOMDAT/SDY00001"},
        {"a series folder is taken in any case",
         NCaseShelf::fileSetStudy,
         {"sdy00000/srs00000/"},
         [](const CStoreLayout& l) { return l.CreateSeriesFolder(L"SDY00000"); },
         L"SDY00000\\SRS00001",
         nullptr},
        {"image files are taken in any case",
         NCaseShelf::fileSetStudy,
         {"SDY00000/SRS00000/img00002.dcm", "SDY00000/SRS00000/Img00003.Dcm", "SDY00000/SRS00000/IMG00005.DCM"},
         [](const CStoreLayout& l) { return l.CreateImageFile(L"SDY00000\\SRS00000", 2); },
         L"SDY00000\\SRS00000\\IMG00004.DCM",
         nullptr},
        {"image files from the start index on",
         NCaseShelf::fileSetStudy,
         {"SDY00000/SRS00000/IMG00002.DCM", "SDY00000/SRS00000/IMG00003.DCM"},
         [](const CStoreLayout& l) { return l.CreateImageFile(L"SDY00000\\SRS00000", 2); },
         L"SDY00000\\SRS00000\\IMG00004.DCM",
         nullptr},
        {"foreign files have no extension",
         NCaseShelf::fileSetForeign,
         {"DICOMDAT/SDY00000/PR00000"},
         [](const CStoreLayout& l) { return l.CreateNonImageFile(L"DICOMDAT\\SDY00000", L"PR", 0); },
         L"DICOMDAT\\SDY00000\\PR00001",
         nullptr},
        {"no modality, no prefix",
         NCaseShelf::fileSetStudy,
         {},
         [](const CStoreLayout& l) { return l.CreateNonImageFile(L"SDY00000", L"", 0); },
         L"SDY00000\\00000.DCM",
         nullptr},
        {"a one-letter modality",
         NCaseShelf::fileSetStudy,
         {},
         [](const CStoreLayout& l) { return l.CreateNonImageFile(L"SDY00000", L"M", 3); },
         L"SDY00000\\M00003.DCM",
         nullptr},
        {"a modality is no path",
         NCaseShelf::fileSetStudy,
         {},
         [](const CStoreLayout& l) { return l.CreateNonImageFile(L"SDY00000", L"./", 0); },
         L"SDY00000\\__00000.DCM",
         nullptr},
        {"every number taken",
         NCaseShelf::fileSetStudy,
         {"SDY00000/SRS00000/IMG99999.DCM"},
         [](const CStoreLayout& l) { return l.CreateImageFile(L"SDY00000\\SRS00000", 99999); },
         L"",
         nullptr},
        {"a folder that cannot be made",
         NCaseShelf::fileSetForeign,
         {"DICOMDAT"},
         [](const CStoreLayout& l) { return l.CreateStudyFolder(); },
         L"",
         nullptr},
        {"a base that leaves the folder",
         NCaseShelf::fileSetStudy,
         {},
         [](const CStoreLayout& l) { return l.CreatePath(L"..", L"SDY%05d", 0, true); },
         L"",
         nullptr},
    };
    // A layout that reads each folder once finds the same names.
    for (const bool indexed : {false, true})
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? ", folders indexed" : ""));
            NTest::CTempDir dir;
            NTest::CLogCapture log(dir / "log.txt");
            for (const std::string& path : c.existing) {
                if (path.back() == '/') {
                    fs::create_directories(dir / path);
                } else {
                    fs::create_directories(fs::path(dir / path).parent_path());
                    NTest::WriteFile(dir / path, "x");
                }
            }
            CStoreLayout layout(c.type, CString::FromUtf8(dir.Path()));
            if (indexed) layout.IndexFolders();
            EXPECT_EQ(c.create(layout), CString(c.expected));
            if (c.made) {
                EXPECT_TRUE(fs::is_directory(dir / c.made));
            }
            // Without its folder the name is no use: empty, and said why.
            if (std::string(c.name) == "a folder that cannot be made") {
                EXPECT_EQ(log.Logged(11372).size(), 1u);
            }
        }
}

// A save asks for a free name per file, writing each before it asks for
// the next, while other files come and go: the layout that reads each
// folder once hands out what one reading the folder every time hands out.
TEST(StoreLayout, AnIndexedLayoutFindsWhatTheDiskHolds) {
    NTest::CTempDir dir;
    const std::string series = dir / "SDY00000/SRS00000";
    fs::create_directories(series);
    for (const char* name : {"img00001.dcm", "IMG00002.DCM", "Img00004.dcm", "img00006.DCM"})
        NTest::WriteFile(series + "/" + name, "x");
    CStoreLayout indexed(NCaseShelf::fileSetStudy, CString::FromUtf8(dir.Path()));
    indexed.IndexFolders();
    const CStoreLayout plain(NCaseShelf::fileSetStudy, CString::FromUtf8(dir.Path()));
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        if (i == 3) fs::remove(series + "/img00006.DCM"); // gone after the folder was read
        CString place;
        const CString name = indexed.CreateImageFile(L"SDY00000\\SRS00000", i, &place);
        EXPECT_EQ(name, plain.CreateImageFile(L"SDY00000\\SRS00000", i));
        EXPECT_EQ(indexed.GetFullPath(name), plain.GetFullPath(name));
        // The place handed out with the name is where the name leads.
        EXPECT_EQ(place, plain.GetFullPath(name));
        std::string file = name.ToUtf8();
        for (char& c : file)
            if (c == '\\') c = '/';
        names.push_back(file.substr(file.rfind('/') + 1));
        NTest::WriteFile(dir / file, "x");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"IMG00000.DCM", "IMG00003.DCM", "IMG00005.DCM", "IMG00006.DCM",
                                               "IMG00007.DCM", "IMG00008.DCM", "IMG00009.DCM", "IMG00010.DCM"}));
    // A name in another case is found as it is on disk.
    EXPECT_EQ(indexed.GetFullPath(L"SDY00000\\SRS00000\\IMG00004.DCM"), CString::FromUtf8(series + "/Img00004.dcm"));
}

// A load remembers the folders it found plain and looks only at the files
// in them again: every path leads where a search without that memory
// leads (links out of the folder still lead nowhere, however often asked),
// and the next load, with a memory of its own, sees a folder that became a
// link since.
TEST(StoreLayout, FoldersALoadFoundPlainLeadWhereTheDiskDoes) {
    NTest::CTempDir dir, outside;
    const std::string study = dir / "SDY00000";
    for (const char* file : {"SRS00000/IMG1", "srs00001/IMG1", "SRS00000/SUB/IMG2"}) {
        fs::create_directories(fs::path(study + "/" + file).parent_path());
        NTest::WriteFile(study + "/" + file, "x");
    }
    NTest::WriteFile(outside / "IMG1", "x");
    fs::create_symlink(outside.Path(), study + "/OUT");
    fs::create_symlink(study + "/SRS00000", study + "/IN");
    // Links among a known folder's files from the start (its listing's kinds say so).
    fs::create_symlink(outside / "IMG1", study + "/SRS00000/EARLY");
    fs::create_symlink(study + "/srs00001/IMG1", study + "/SRS00000/EARLYNEAR");
    const CString base = CString::FromUtf8(dir.Path());
    const CString paths[] = {L"SDY00000\\SRS00000\\EARLY", L"SDY00000\\SRS00000\\EARLYNEAR",
                             L"SDY00000\\SRS00000\\IMG1", L"SDY00000\\SRS00001\\IMG1",
                             L"SDY00000\\SRS00000\\SUB\\IMG2", L"SDY00000\\OUT\\IMG1",
                             L"SDY00000\\IN\\IMG1", L"SDY00000\\SRS00000\\MISSING",
                             L"SDY00000\\SRS00000\\IMG1\\X"};
    NCaseShelf::NStorePath::CPlainFolders known;
    for (int round = 0; round < 2; ++round)
        for (const CString& path : paths) {
            SCOPED_TRACE(path.ToUtf8() + " round " + std::to_string(round));
            EXPECT_EQ(NCaseShelf::NStorePath::Find(base, path, nullptr, &known), NCaseShelf::NStorePath::Find(base, path));
        }
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\OUT\\IMG1", nullptr, &known), L"");
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\SRS00000\\EARLY", nullptr, &known), L"");
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\SRS00000\\EARLYNEAR", nullptr, &known),
              CString::FromUtf8(study + "/SRS00000/EARLYNEAR"));
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\SRS00001\\IMG1", nullptr, &known),
              CString::FromUtf8(study + "/srs00001/IMG1"));
    EXPECT_TRUE(known.Has(CString::FromUtf8(study + "/SRS00000")));
    EXPECT_FALSE(known.Has(CString::FromUtf8(study + "/OUT")));
    // A link put into a known folder later is still seen as one, and where it leads is checked.
    fs::create_symlink(outside / "IMG1", study + "/SRS00000/LINKED");
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\SRS00000\\LINKED", nullptr, &known), L"");
    fs::create_symlink(study + "/srs00001/IMG1", study + "/SRS00000/NEAR");
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\SRS00000\\NEAR", nullptr, &known),
              CString::FromUtf8(study + "/SRS00000/NEAR"));
    known.Release();

    fs::rename(study + "/SRS00000", study + "/MOVED");
    fs::create_symlink(outside.Path(), study + "/SRS00000");
    NCaseShelf::NStorePath::CPlainFolders next;
    EXPECT_EQ(NCaseShelf::NStorePath::Find(base, L"SDY00000\\SRS00000\\IMG1", nullptr, &next), L"");
}

// A name that is not there yet, as a save asks for one per object: below
// folders that are there as they are it is the place itself, below a link
// it is where the link leads, and nowhere when that is outside the folder,
// also for a folder not made yet below the link; found with and without an
// index of the folders alike.
TEST(StoreLayout, NewNamesLeadWhereTheirFoldersDo) {
    NTest::CTempDir dir, outside;
    const std::string study = dir / "SDY00000";
    fs::create_directories(study + "/SRS00000");
    fs::create_symlink(outside.Path(), study + "/OUT");
    fs::create_symlink(study + "/SRS00000", study + "/IN");
    fs::create_symlink(outside / "GONE", study + "/SRS00000/DANGLING");
    const CString base = CString::FromUtf8(dir.Path());
    const struct {
        const wchar_t* relative;
        std::string expected; // below the folder; empty: nowhere
    } cases[] = {
        {L"SDY00000\\SRS00000\\IMG00000.DCM", "SDY00000/SRS00000/IMG00000.DCM"},
        {L"SDY00000\\SRS00001\\IMG00000.DCM", "SDY00000/SRS00001/IMG00000.DCM"},
        {L"SDY00001\\SRS00000\\IMG00000.DCM", "SDY00001/SRS00000/IMG00000.DCM"},
        {L"SDY00000\\IN\\IMG00000.DCM", "SDY00000/IN/IMG00000.DCM"},
        {L"SDY00000\\OUT\\IMG00000.DCM", ""},
        {L"SDY00000\\OUT\\SRS00000\\IMG00000.DCM", ""},
        {L"SDY00000\\SRS00000\\DANGLING", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.relative).ToUtf8());
        const CString expected = c.expected.empty() ? CString() : CString::FromUtf8(dir / c.expected);
        NCaseShelf::NStorePath::CFolderIndex index;
        EXPECT_EQ(NCaseShelf::NStorePath::Find(base, c.relative), expected);
        EXPECT_EQ(NCaseShelf::NStorePath::Find(base, c.relative, &index), expected);
    }
}

TEST(StoreLayout, KindsOfFileSet) {
    EXPECT_EQ(CStoreLayout::GetFileSetID(0), L"Lumivue/Study");
    EXPECT_EQ(CStoreLayout::GetFileSetID(1), L"Lumivue/Change");
    EXPECT_EQ(CStoreLayout::GetFileSetID(2), L"Lumivue/Foreign");
    EXPECT_EQ(CStoreLayout::GetFileSetID(7), L"Lumivue/Foreign");
    // final, allow -> written; for study, change and foreign sets.
    const bool expected[3][2][2] = {
        {{false, true}, {true, true}}, {{false, true}, {true, true}}, {{true, true}, {false, true}}};
    for (int type = 0; type < 3; ++type) {
        const CStoreLayout layout(static_cast<NCaseShelf::EFileSetType>(type), L"/s");
        for (int final = 0; final < 2; ++final)
            for (int allow = 0; allow < 2; ++allow)
                EXPECT_EQ(layout.WritesPrivateElements(final, allow), expected[type][final][allow])
                    << type << final << allow;
    }
    EXPECT_EQ(CStoreLayout(NCaseShelf::fileSetForeign, L"/s").GetDataRoot(), L"DICOMDAT");
    EXPECT_EQ(CStoreLayout(NCaseShelf::fileSetChange, L"/s").GetExtension(), L".DCM");
}

TEST(StoreLayout, NamesKeptWhenSavedAgain) {
    EXPECT_EQ(CStoreLayout::KeptRelativePath(L"/data/Study", L"/data/study/SDY00000/PR00000.DCM"),
              L"SDY00000\\PR00000.DCM");
    EXPECT_EQ(CStoreLayout::KeptRelativePath(L"/data/study", L"/data/study2/SDY00000/PR00000.DCM"), L"");
    EXPECT_EQ(CStoreLayout::KeptRelativePath(L"/data/study", L"/elsewhere/X.DCM"), L"");
    EXPECT_EQ(CStoreLayout::KeptRelativePath(L"/data/study", L"/data/study/../other/X.DCM"), L"");
    EXPECT_EQ(CStoreLayout::KeptSeriesFolder(L"/old", L"/old/SDY00003/SRS00007/IMG00000.DCM", L"SDY00000"),
              L"SDY00000\\SRS00007");
    EXPECT_EQ(CStoreLayout::KeptSeriesFolder(L"", L"/old/SDY00003/SRS00007/IMG00000.DCM", L"SDY00000"), L"");
    EXPECT_EQ(CStoreLayout::KeptSeriesFolder(L"/old", L"/old/SDY00003/IMG00000.DCM", L"SDY00000"), L"");
    EXPECT_EQ(CStoreLayout::KeptSeriesFolder(L"/old", L"/new/SDY00003/SRS00007/IMG00000.DCM", L"SDY00000"), L"");
}

// A series record built from a container: its keys from the first image,
// the level's overrides over them, the keys without value and removed UIDs
// as the kind of set carries them; the reader takes them apart again.
TEST(StoreLayout, RecordContentsRoundTrip) {
    std::unique_ptr<CDImage> image = NTest::MakeImage(L"2.25.1", L"2.25.2", L"4");
    CDSeries series;
    series.Init(false, RG<CGUID>{CGUID(L"2.25.9")}, *NTest::MakeSet({{NDcm::tagSeriesNumber, L"12"}}),
                RG<NDcm::CTag>{});
    const auto& type = NDcm::CDicomDirRecordType::GetInstanceSeries();
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        const CStoreLayout layout(static_cast<NCaseShelf::EFileSetType>(kind), L"/s");
        std::unique_ptr<NDcm::CSet> set = layout.MakeRecordSet(
            type, image.get(), RG<NDcm::CTag>{NDcm::tagSpecificCharacterSet, NDcm::tagStudyDate}, &series);
        EXPECT_EQ(set->GetString(NDcm::tagModality), L"MR");
        EXPECT_EQ(set->GetString(NDcm::tagSeriesInstanceUID), L"2.25.2");
        EXPECT_EQ(set->GetString(NDcm::tagSeriesNumber), L"12");
        EXPECT_EQ(set->FindValue(NCaseShelf::tagStoreAbsentKeys) != nullptr, kind != NCaseShelf::fileSetForeign);
        EXPECT_EQ(set->FindValue(NCaseShelf::tagStoreRemovedItems) != nullptr, kind == NCaseShelf::fileSetChange);

        RG<CGUID> removed;
        RG<NDcm::CTag> absent;
        NCaseShelf::ExtractSpecialItems(&removed, &absent, set.get());
        EXPECT_EQ(set->FindValue(NCaseShelf::tagStoreAbsentKeys), nullptr);
        EXPECT_EQ(set->FindValue(NCaseShelf::tagStoreRemovedItems), nullptr);
        EXPECT_EQ(removed.GetSize(), kind == NCaseShelf::fileSetChange ? 1 : 0);
        if (kind != NCaseShelf::fileSetForeign) {
            // Study Date had no value; a key without value never lists the character set.
            EXPECT_NE(std::find(absent.begin(), absent.end(), NDcm::tagStudyDate), absent.end());
            EXPECT_EQ(std::find(absent.begin(), absent.end(), NDcm::tagSpecificCharacterSet), absent.end());
        }
    }
}

} // namespace
