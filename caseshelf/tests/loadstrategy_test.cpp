// Studies and media loaded through their DICOMDIR: file sets written by
// our toolkit's writer, record by record, cover the kinds of file set, the
// choice of series and objects, the order of series, movie and still
// frames, icons and File IDs that try to leave the folder.
#include "caseshelf/loadstrategy.h"
#include "caseshelf/storelayout.h"
#include "modelcore/loadiod.h"
#include "tagstream/set.h"

#include "fileset.h"
#include "testsupport/logcapture.h"

#include "tagstream/sequence.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

using NCaseShelf::CLoadStrategy;
using NTest::CFileSet;
using NTest::Describe;
using NTest::kGSPS;
using NTest::kMR;
using CNode = CFileSet::CNode;

namespace {

constexpr const char* kFull =
    "[2.25.10: 2.25.101][2.25.11: 2.25.111][2.25.12: 2.25.121][2.25.13: 2.25.131] PR 2.25.151";

// One patient, one study: series numbered 3, 1, 2 and one without a
// number, and a presentation state in a series of its own.
CNode* Standard(CFileSet& fs) {
    CNode* study = fs.Study(fs.Patient(L"P1"), L"2.25.1");
    fs.Object(fs.Series(study, L"2.25.13", L"3"), L"2.25.131", kMR, "SDY00000\\SRS00000\\IMG00000.DCM");
    fs.Object(fs.Series(study, L"2.25.11", L"1"), L"2.25.111", kMR, "SDY00000\\SRS00001\\IMG00000.DCM");
    fs.Object(fs.Series(study, L"2.25.12", L"2"), L"2.25.121", kMR, "SDY00000\\SRS00002\\IMG00000.DCM");
    fs.Object(fs.Series(study, L"2.25.10", nullptr), L"2.25.101", kMR, "SDY00000\\SRS00003\\IMG00000.DCM");
    fs.Object(fs.Series(study, L"2.25.15", L"5", L"PR"), L"2.25.151", kGSPS, "SDY00000\\PR00000.DCM");
    return study;
}

CNode* SeriesNode(CFileSet& fs, const wchar_t* uid) { return fs.Dir().FindSeriesNode(CGUID(L"2.25.1"), CGUID(uid)); }

using Build = std::function<void(CFileSet&)>;
using Action = std::function<std::unique_ptr<CDPatient>(CLoadStrategy&)>;

struct SCase {
    const char* name;
    const wchar_t* fileSetId;
    bool change;
    Build build;
    Action action;
    std::string expected;
    std::set<int> logged; // message ids that must appear
};

std::unique_ptr<CDPatient> All(CLoadStrategy& s) { return s.LoadAll(); }

TEST(LoadStrategy, EdgeCasesOverFileSetsOfOurWriter) {
    const std::wstring study = NCaseShelf::STR_FILESET_STUDY;
    const std::wstring change = NCaseShelf::STR_FILESET_CHANGE;
    const std::wstring foreign = NCaseShelf::STR_FILESET_FOREIGN;
    const SCase cases[] = {
        {"whole study, series by number, unnumbered first", study.c_str(), false, Standard, All, kFull, {}},
        {"study read as change", study.c_str(), true, Standard, All, "null", {11397}},
        {"change read as study", change.c_str(), false, Standard, All, "null", {11396}},
        {"change read as change", change.c_str(), true, Standard, All, kFull, {}},
        {"foreign set refused by Load", foreign.c_str(), false, Standard, All, "null", {11395}},
        {"foreign set through LoadForeign",
         foreign.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) { return s.LoadForeign(CGUID(L"2.25.1"), {}, {}); },
         kFull,
         {}},
        {"unknown study through LoadForeign",
         foreign.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) { return s.LoadForeign(CGUID(L"2.25.9"), {}, {}); },
         "null",
         {11378}},
        {"two patients refused by Load",
         study.c_str(),
         false,
         [](CFileSet& fs) {
             Standard(fs);
             fs.Object(fs.Series(fs.Study(fs.Patient(L"P2"), L"2.25.2"), L"2.25.21", L"1"), L"2.25.211", kMR,
                       "SDY00001\\SRS00000\\IMG00000.DCM");
         },
         [](CLoadStrategy& s) { return s.LoadSeries({CGUID(L"2.25.11")}); },
         "null",
         {11376}},
        {"one study under two patients merged",
         foreign.c_str(),
         false,
         [](CFileSet& fs) {
             Standard(fs);
             fs.Object(fs.Series(fs.Study(fs.Patient(L"P1B"), L"2.25.1"), L"2.25.14", L"4"), L"2.25.141", kMR,
                       "SDY00001\\SRS00000\\IMG00000.DCM");
         },
         [](CLoadStrategy& s) { return s.LoadForeign(CGUID(L"2.25.1"), {}, {}); },
         // The merge places series by the object model's rule: unnumbered last.
         "[2.25.11: 2.25.111][2.25.12: 2.25.121][2.25.13: 2.25.131][2.25.14: 2.25.141][2.25.10: 2.25.101] PR 2.25.151",
         {11379}},
        {"series list matching nothing",
         study.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) { return s.LoadSeries({CGUID(L"2.25.99")}); },
         "null",
         {11383}},
        {"series list matching nothing in a change set",
         change.c_str(),
         true,
         Standard,
         [](CLoadStrategy& s) { return s.LoadSeries({CGUID(L"2.25.99")}); },
         "empty",
         {}},
        {"object list leaves other series out",
         study.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) { return s.LoadIODs({CGUID(L"2.25.111")}); },
         "[2.25.11: 2.25.111]",
         {}},
        {"object list keeps a series with removed items",
         change.c_str(),
         true,
         [](CFileSet& fs) {
             Standard(fs);
             SeriesNode(fs, L"2.25.12")
                 ->GetSet()
                 .InsertValue(NCaseShelf::tagStoreRemovedItems, RG<CGUID>{CGUID(L"2.25.122")});
         },
         [](CLoadStrategy& s) { return s.LoadIODs({CGUID(L"2.25.111")}); },
         "[2.25.11: 2.25.111][2.25.12:]",
         {}},
        {"series without objects costs only itself",
         study.c_str(),
         false,
         [](CFileSet& fs) { fs.Series(Standard(fs), L"2.25.17", L"7"); },
         All,
         kFull,
         {11386, 13260}},
        {"series without objects in a change set",
         change.c_str(),
         true,
         [](CFileSet& fs) { fs.Series(Standard(fs), L"2.25.17", L"7"); },
         All,
         kFull,
         {}},
        {"movie beside its still is skipped",
         study.c_str(),
         false,
         [](CFileSet& fs) {
             CNode* series = fs.Series(Standard(fs), L"2.25.16", L"6");
             fs.Object(series, L"2.25.161", kMR, "SDY00000\\SRS00006\\MOVIE");
             fs.Object(series, L"2.25.162", kMR, "SDY00000\\SRS00006\\STILL");
         },
         All,
         std::string(kFull).insert(std::string(kFull).find(" PR"), "[2.25.16: 2.25.162]"),
         {}},
        {"movie without a still is loaded",
         study.c_str(),
         false,
         [](CFileSet& fs) {
             fs.Object(fs.Series(Standard(fs), L"2.25.16", L"6"), L"2.25.161", kMR, "SDY00000\\SRS00006\\MOVIE");
         },
         All,
         std::string(kFull).insert(std::string(kFull).find(" PR"), "[2.25.16: 2.25.161]"),
         {}},
        {"lower-case movie is never skipped",
         study.c_str(),
         false,
         [](CFileSet& fs) {
             CNode* series = fs.Series(Standard(fs), L"2.25.16", L"6");
             fs.Object(series, L"2.25.161", kMR, "SDY00000\\SRS00006\\movie");
             fs.Object(series, L"2.25.162", kMR, "SDY00000\\SRS00006\\still");
         },
         All,
         std::string(kFull).insert(std::string(kFull).find(" PR"), "[2.25.16: 2.25.161 2.25.162]"),
         {}},
        {"INSTANCE marks a list of objects",
         study.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) {
             return s.LoadUIDsTBR({CGUID(L"INSTANCE"), CGUID(L"2.25.111"), CGUID(L"2.25.121")});
         },
         "[2.25.11: 2.25.111][2.25.12: 2.25.121]",
         {}},
        {"a list of series",
         study.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) { return s.LoadUIDsTBR({CGUID(L"2.25.12")}); },
         "[2.25.12: 2.25.121]",
         {}},
        {"a list that names an object after all",
         study.c_str(),
         false,
         Standard,
         [](CLoadStrategy& s) { return s.LoadUIDsTBR({CGUID(L"2.25.131")}); },
         "[2.25.13: 2.25.131]",
         {11383}},
        {"object record without a file reference",
         study.c_str(),
         false,
         [](CFileSet& fs) { fs.Object(fs.Series(Standard(fs), L"2.25.16", L"6"), L"2.25.161", kMR, "", false); },
         All,
         kFull,
         {11389, 11387, 13260}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileSet fs(c.fileSetId);
        c.build(fs);
        ASSERT_TRUE(fs.Write());
        NTest::CTempDir logDir;
        NTest::CLogCapture log(logDir / "log.txt");
        CLoadStrategy strategy(CString::FromUtf8(fs.Path()), c.change, false);
        std::unique_ptr<CDPatient> patient = c.action(strategy);
        EXPECT_EQ(Describe(patient.get()), c.expected);
        for (int id : c.logged) EXPECT_FALSE(log.Logged(id).empty()) << id;
        if (patient) {
            EXPECT_EQ(patient->GetStudy(0)->GetPath(), CString::FromUtf8(fs.Path()));
        }
    }
}

// A medium's File IDs come from outside: none of them may make us read a
// file that is not in the folder, through "..", an absolute path or a link.
TEST(LoadStrategy, FileIDsThatLeaveTheFolderLoadNothing) {
    NTest::CTempDir outside;
    NTest::WritePart10(*NTest::MakeSet({{NDcm::tagSOPClassUID, kMR},
                                        {NDcm::tagSOPInstanceUID, L"2.25.161"},
                                        {NDcm::tagPatientName, L"Secret^Outside"}}),
                       outside / "SECRET");
    const std::string ids[] = {"..\\SECRET",
                               "SDY00000\\..\\..\\SECRET",
                               "\\" + outside.Path().substr(1) + "\\SECRET",
                               outside.Path() + "/SECRET",
                               "SDY00000\\LINK\\SECRET",
                               "SDY00000\\SECRETLINK",
                               "SDY00000\\.\\X",
                               "SDY00000\\\\X"};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        CFileSet fs(NCaseShelf::STR_FILESET_FOREIGN);
        CNode* study = Standard(fs);
        fs.Object(fs.Series(study, L"2.25.16", L"6"), L"2.25.161", kMR, id, false);
        std::filesystem::create_symlink(outside.Path(), fs.Path() + "/SDY00000/LINK");
        std::filesystem::create_symlink(outside / "SECRET", fs.Path() + "/SDY00000/SECRETLINK");
        ASSERT_TRUE(fs.Write());
        NTest::CTempDir logDir;
        NTest::CLogCapture log(logDir / "log.txt");
        std::unique_ptr<CDPatient> patient =
            CLoadStrategy(CString::FromUtf8(fs.Path()), false, false).LoadForeign(CGUID(L"2.25.1"), {}, {});
        // The series of that object is lost, the rest of the study loads.
        EXPECT_EQ(Describe(patient.get()), kFull);
        ASSERT_EQ(log.Logged(11398).size(), 1u);
        EXPECT_NE(log.Logged(11398)[0].find(id), std::string::npos) << log.Logged(11398)[0];
    }
}

// The opens of files in a folder, as the system reports them.
class COpenWatch {
public:
    explicit COpenWatch(const std::string& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_watch(::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN)) {}
    ~COpenWatch() { ::close(m_fd); }
    bool IsWatching() const { return m_fd >= 0 && m_watch >= 0; }
    // The names opened since the last call ("." for the folder itself).
    std::vector<std::string> Opened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                names.push_back(event->len ? event->name : ".");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names;
    }

private:
    int m_fd;
    int m_watch;
};

// A medium's DICOMDIR or object file that is a link out of its folder,
// there from the start or put in place of the file after the study loaded,
// is never opened; links that stay inside the folder still lead to their file.
TEST(LoadStrategy, LinksOutOfTheFolderAreNeverOpened) {
    namespace fs = std::filesystem;
    // Outside: a file set of its own and an object of another patient.
    CFileSet outside(NCaseShelf::STR_FILESET_FOREIGN);
    Standard(outside);
    ASSERT_TRUE(outside.Write());
    NTest::WritePart10(*NTest::MakeSet({{NDcm::tagSOPClassUID, kMR},
                                        {NDcm::tagSOPInstanceUID, L"2.25.131"},
                                        {NDcm::tagPatientName, L"Secret^Outside"}}),
                       outside.Path() + "/SECRET");
    COpenWatch watch(outside.Path());
    ASSERT_TRUE(watch.IsWatching());
    const std::string image = "SDY00000/SRS00000/IMG00000.DCM";
    struct SCase {
        const char* name;
        // Makes the link in the medium's folder; whether the study must load.
        std::function<void(const std::string&)> link;
        bool loads;
    };
    const std::string secret = outside.Path() + "/SECRET";
    const SCase indexCases[] = {
        {"an absolute link as the DICOMDIR", [&](const std::string& f) {
             fs::remove(f + "/DICOMDIR");
             fs::create_symlink(outside.Path() + "/DICOMDIR", f + "/DICOMDIR");
         }, false},
        {"a relative link as the DICOMDIR", [&](const std::string& f) {
             fs::remove(f + "/DICOMDIR");
             fs::create_symlink(fs::relative(outside.Path() + "/DICOMDIR", f), f + "/DICOMDIR");
         }, false},
        {"a link to the index inside the folder", [&](const std::string& f) {
             fs::rename(f + "/DICOMDIR", f + "/INDEX");
             fs::create_symlink("INDEX", f + "/DICOMDIR");
         }, true},
    };
    for (const SCase& c : indexCases) {
        SCOPED_TRACE(c.name);
        CFileSet fs(NCaseShelf::STR_FILESET_FOREIGN);
        Standard(fs);
        ASSERT_TRUE(fs.Write());
        c.link(fs.Path());
        watch.Opened();
        std::unique_ptr<CDPatient> patient =
            CLoadStrategy(CString::FromUtf8(fs.Path()), false, false).LoadForeign(CGUID(L"2.25.1"), {}, {});
        EXPECT_EQ(Describe(patient.get()), c.loads ? kFull : "null");
        EXPECT_EQ(watch.Opened(), std::vector<std::string>());
    }
    // The image's file swapped for a link after the study loaded: the link
    // is followed only as far as the folder when the file is read.
    const SCase fileCases[] = {
        {"an absolute link out", [&](const std::string& f) { fs::create_symlink(secret, f + "/" + image); }, false},
        {"a relative link out",
         [&](const std::string& f) {
             fs::create_symlink(fs::relative(secret, f + "/SDY00000/SRS00000"), f + "/" + image);
         },
         false},
        {"a folder on the way that links out",
         [&](const std::string& f) {
             fs::copy_file(secret, outside.Path() + "/IMG00000.DCM", fs::copy_options::overwrite_existing);
             fs::remove_all(f + "/SDY00000/SRS00000");
             fs::create_symlink(outside.Path(), f + "/SDY00000/SRS00000");
         },
         false},
        {"a relative link inside",
         [&](const std::string& f) {
             fs::copy_file(f + "/" + image + ".kept", f + "/SDY00000/KEPT.DCM");
             fs::create_symlink("../KEPT.DCM", f + "/" + image);
         },
         true},
        {"an absolute link inside",
         [&](const std::string& f) {
             fs::copy_file(f + "/" + image + ".kept", f + "/SDY00000/KEPT.DCM");
             fs::create_symlink(f + "/SDY00000/KEPT.DCM", f + "/" + image);
         },
         true},
    };
    for (const SCase& c : fileCases) {
        SCOPED_TRACE(c.name);
        CFileSet fs(NCaseShelf::STR_FILESET_FOREIGN);
        Standard(fs);
        ASSERT_TRUE(fs.Write());
        // The loader as the store gives it to a loaded object, which opens
        // its file when first asked for what the records do not hold.
        const std::string file = fs.Path() + "/" + image;
        CDLoadIODFromFile loader(CString::FromUtf8(file), nullptr, CString::FromUtf8(fs.Path()));
        fs::rename(file, file + ".kept");
        c.link(fs.Path());
        watch.Opened();
        const std::unique_ptr<NDcm::CSet> set = loader.Load(nullptr);
        EXPECT_EQ(set != nullptr, c.loads);
        if (set) {
            EXPECT_EQ(set->GetString(NDcm::tagPatientName), CString(L"Store^Test"));
        }
        EXPECT_EQ(watch.Opened(), std::vector<std::string>());
    }
}

// Values of the series record reach a presentation state as overrides, not
// an image; the record's icon is the image's thumbnail when it has one item.
TEST(LoadStrategy, SeriesValuesOfNonImagesAndThumbnails) {
    CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
    Standard(fs);
    auto icon = [](int items) {
        auto sequence = std::make_unique<NDcm::CSequence>();
        for (int i = 0; i < items; ++i)
            sequence->InsertSet(
                i, NTest::MakeSet({{NDcm::CTag(0x0028, 0x0010), L"2"}, {NDcm::CTag(0x0028, 0x0011), L"2"}}));
        return sequence;
    };
    const NDcm::CTag iconTag(0x0088, 0x0200);
    fs.Dir()
        .FindInstanceNode(CGUID(L"2.25.1"), CGUID(L"2.25.11"), CGUID(L"2.25.111"))
        ->GetSet()
        .InsertValue(iconTag, icon(1));
    fs.Dir()
        .FindInstanceNode(CGUID(L"2.25.1"), CGUID(L"2.25.12"), CGUID(L"2.25.121"))
        ->GetSet()
        .InsertValue(iconTag, icon(2));
    ASSERT_TRUE(fs.Write());
    CLoadStrategy strategy(CString::FromUtf8(fs.Path()), false, false);
    std::unique_ptr<CDPatient> patient = strategy.LoadAll();
    ASSERT_TRUE(patient);
    CDStudy* study = patient->GetStudy(0);

    CDPresentationState* state = study->GetPresentationState(0);
    EXPECT_TRUE(state->IsValueOverridden(NDcm::tagModality));
    EXPECT_EQ(state->GetString(NDcm::tagModality), L"PR");
    EXPECT_EQ(state->GetString(NDcm::tagSeriesNumber), L"5");
    EXPECT_EQ(state->GetDataStatus(), NDcm::dataUnchanged);
    const CDImage* image = study->FindSeries(CGUID(L"2.25.11"))->GetImage(0);
    EXPECT_FALSE(image->IsValueOverridden(NDcm::tagModality));
    EXPECT_FALSE(image->IsValueOverridden(NDcm::tagSeriesNumber));
    // What the record does not hold comes from the file when asked.
    EXPECT_EQ(image->GetString(NDcm::tagPatientName), L"Store^Test");
    EXPECT_EQ(image->GetString(NDcm::tagStudyInstanceUID), L"2.25.1");

    std::unique_ptr<CDImage> thumbnail = strategy.RetrieveThumbnail(image);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetString(NDcm::CTag(0x0028, 0x0010)), L"2");
    EXPECT_FALSE(strategy.RetrieveThumbnail(study->FindSeries(CGUID(L"2.25.12"))->GetImage(0)));
    EXPECT_FALSE(strategy.RetrieveThumbnail(study->FindSeries(CGUID(L"2.25.13"))->GetImage(0)));

    // The tree outlives the strategy and still reads its files.
    std::unique_ptr<CDPatient> again = CLoadStrategy(CString::FromUtf8(fs.Path()), false, false).LoadAll();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetStudy(0)->FindSeries(CGUID(L"2.25.13"))->GetImage(0)->GetString(NDcm::tagPatientName),
              L"Store^Test");
}

} // namespace

namespace {

// A query reads the DICOMDIR once, with the kind of file set checked.
TEST(LoadStrategy, QueryReadsTheDirectoryOnce) {
    CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
    Standard(fs);
    ASSERT_TRUE(fs.Write());
    std::unique_ptr<NDcm::CSet> keys = NTest::MakeSet({{NDcm::CTag(0x0008, 0x0052), L"SERIES"},
                                                       {NDcm::tagStudyInstanceUID, L"2.25.1"},
                                                       {NDcm::tagModality, L"PR"},
                                                       {NDcm::tagSeriesInstanceUID, L""}});
    CLoadStrategy strategy(CString::FromUtf8(fs.Path()), false, false);
    std::vector<std::unique_ptr<NDcm::CSet>> results;
    ASSERT_TRUE(strategy.Query(&results, *keys));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetString(NDcm::tagSeriesInstanceUID), L"2.25.15");

    CFileSet change(NCaseShelf::STR_FILESET_CHANGE);
    Standard(change);
    ASSERT_TRUE(change.Write());
    results.clear();
    EXPECT_FALSE(CLoadStrategy(CString::FromUtf8(change.Path()), false, false).Query(&results, *keys));
    EXPECT_TRUE(results.empty());
}

} // namespace

namespace {

// The images of a series whose records come in no order: loaded in the
// order of their instance numbers (equal ones as the records list them),
// and no file read until a value the record lacks is asked: a record
// without a number has its file read for it (the files all say 1). The
// series joins the study by the number of its own record, so no image's
// file is read for that.
TEST(LoadStrategy, ImagesLoadInInstanceNumberOrderWithoutReadingTheirFiles) {
    CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
    CNode* series = fs.Series(fs.Study(fs.Patient(L"P1"), L"2.25.1"), L"2.25.2", L"1");
    const wchar_t* numbers[] = {L"3", L"1", nullptr, L"2", L"1", L"-4", nullptr, L"3"};
    int n = 0;
    for (const wchar_t* number : numbers) {
        const std::wstring sop = L"2.25.2." + std::to_wstring(++n);
        CNode* node = fs.Object(series, sop.c_str(), kMR, "SDY00000\\IMG0000" + std::to_string(n) + ".DCM");
        if (number)
            node->GetSet().InsertValue(NDcm::tagInstanceNumber, CString(number));
        else
            node->GetSet().RemoveValue(NDcm::tagInstanceNumber);
    }
    ASSERT_TRUE(fs.Write());
    std::unique_ptr<CDPatient> patient = CLoadStrategy(CString::FromUtf8(fs.Path()), false, false).LoadAll();
    ASSERT_TRUE(patient);
    EXPECT_EQ(Describe(patient.get()), "[2.25.2: 2.25.2.6 2.25.2.2 2.25.2.3 2.25.2.5 2.25.2.7 2.25.2.4 2.25.2.1 2.25.2.8]");
    const CDSeries& loaded = *patient->GetStudy(0)->GetSeries(0);
    const auto read = [&loaded] {
        std::string uids;
        for (int i = 0; i < loaded.GetImageCount(); ++i)
            if (loaded.GetImage(i)->GetLoadState() != CDDicomIOD::loadNone)
                uids += " " + loaded.GetImage(i)->GetInstanceUID().ToString().ToUtf8();
        return uids;
    };
    EXPECT_EQ(read(), " 2.25.2.3 2.25.2.7");
    // Rows is in no record: only that image's file is read for it.
    loaded.GetImage(3)->GetString(NDcm::CTag(0x0028, 0x0010));
    EXPECT_EQ(read(), " 2.25.2.3 2.25.2.5 2.25.2.7");
}

} // namespace

namespace {

// A study whose files are gone: series of equal numbers (so that their
// dates are asked of their first images) load whole, and each missing file
// is logged once however often its values are asked for.
TEST(LoadStrategy, AMissingFileIsLoggedOnce) {
    CFileSet fs(NCaseShelf::STR_FILESET_STUDY);
    CNode* study = fs.Study(fs.Patient(L"P1"), L"2.25.1");
    std::vector<std::string> files;
    for (int s = 0; s < 4; ++s) {
        const std::wstring uid = L"2.25.3." + std::to_wstring(s);
        CNode* series = fs.Series(study, uid.c_str(), L"7");
        for (int i = 0; i < 3; ++i) {
            files.push_back("SDY00000\\SRS0000" + std::to_string(s) + "\\IMG0000" + std::to_string(i) + ".DCM");
            fs.Object(series, (uid + L"." + std::to_wstring(i)).c_str(), kMR, files.back(), false);
        }
    }
    ASSERT_TRUE(fs.Write());
    NTest::CTempDir logDir;
    NTest::CLogCapture log(logDir / "log.txt");
    std::unique_ptr<CDPatient> patient = CLoadStrategy(CString::FromUtf8(fs.Path()), false, false).LoadAll();
    ASSERT_TRUE(patient);
    const CDStudy& loaded = *patient->GetStudy(0);
    ASSERT_EQ(loaded.GetSeriesCount(), 4);
    for (int round = 0; round < 3; ++round)
        for (int s = 0; s < loaded.GetSeriesCount(); ++s)
            for (int i = 0; i < loaded.GetSeries(s)->GetImageCount(); ++i) {
                const CDImage* image = loaded.GetSeries(s)->GetImage(i);
                EXPECT_EQ(image->GetInstanceUID().ToString().Left(7), L"2.25.3.");
                EXPECT_TRUE(image->GetString(NDcm::CTag(0x0028, 0x0010)).IsEmpty());
                EXPECT_EQ(image->GetFrameCount(), 1);
                EXPECT_FALSE(const_cast<CDImage*>(image)->Load());
            }
    for (std::string file : files) {
        for (char& c : file)
            if (c == '\\') c = '/';
        // One read, logged by the file's open and by the object: never again.
        EXPECT_EQ(log.Count({":13342]", file}), 1) << file;
        EXPECT_EQ(log.Count({":10161]", file}), 1) << file;
        EXPECT_EQ(log.Count({file}), 2) << file;
    }
}

} // namespace
