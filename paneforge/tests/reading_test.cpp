// Beside the viewports, without a display: the permission store as a
// table of cases; the timing of entering a viewing as the measurement
// logger writes it (read back with xmllint); the calibration warnings of
// XA images made with dcmodify from pydicom's CT slice; the predefined
// annotation texts written with sqlite3 and read back with it.
#include "bundle_fixture.h"
#include "registry_fixture.h"

#include "basecraft/mdlogger.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/framework/calibrationutils.h"
#include "paneforge/framework/permissiondb.h"
#include "paneforge/framework/viewingtiming.h"
#include "paneforge/viewing/predeftexts.h"
#include "paneforge/viewing/viewportmsgs.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Perms = std::vector<ENormalizedPermission>;

// Tests four parts that share no state with one another, most of them as tables whose rows are run
// in a loop. Permission steps act on one database object and build on each other. Timing cases
// send messages to an observer and read the counts the logger wrote between two sweeps.
// Calibration cases turn one CT slice into many XA images and compare the warnings. The text tests
// write the registry's database directly, let a manager load it, and look at the database again
// once the manager has gone out of scope and stored its changes.
Perms P(std::initializer_list<int> values) {
    Perms out;
    for (int v : values) out.push_back(static_cast<ENormalizedPermission>(v));
    return out;
}

// ---- permissions ---------------------------------------------------------------------

TEST(Permissions, RevokedAndGrantedListsPerModuleHoldAsATable) {
    CPermissionDatabase* db = CPermissionDatabase::Instance();
    ASSERT_EQ(db, CPermissionDatabase::Instance());
    // The database is one object for the whole process, so whatever an earlier test left is
    // cleared first.
    db->Terminate();
    const auto viewer = MODULE_ORIGIN_VIEWER, reporting = MODULE_ORIGIN_REPORTING;
    // No step writes to this module, so it must give empty lists throughout.
    const auto untouched = static_cast<EModuleOrigin>(7);
    // The three lists are the whole state expected after the action. Steps build on those before
    // them and cannot be reordered.
    struct Step {
        const char* what;
        std::function<void()> act;
        Perms viewerRevoked, reportingRevoked, viewerGranted;
    };
    const Step steps[] = {
        {"an untouched module has nothing", [] {}, {}, {}, {}},
        {"granted", [&] { db->SetPermissions(viewer, P({5, 6, 7})); }, {}, {}, P({5, 6, 7})},
        {"revoked once", [&] { db->SetRevokedPermission(viewer, static_cast<ENormalizedPermission>(6)); }, P({6}),
         {}, P({5, 6, 7})},
        {"revoked twice stays once",
         [&] {
             // Adding 3 and then 6 again turns {6} into {6, 3}: the order is that of the first
             // revocation, and a repeat changes nothing.
             db->SetRevokedPermission(viewer, static_cast<ENormalizedPermission>(3));
             db->SetRevokedPermission(viewer, static_cast<ENormalizedPermission>(6));
         },
         P({6, 3}), {}, P({5, 6, 7})},
        {"per module", [&] { db->SetRevokedPermission(reporting, static_cast<ENormalizedPermission>(6)); }, P({6, 3}),
         P({6}), P({5, 6, 7})},
        {"reset keeps the granted lists", [&] { db->ResetRevokedPermissions(); }, {}, {}, P({5, 6, 7})},
        {"granted replaced", [&] { db->SetPermissions(viewer, P({1})); }, {}, {}, P({1})},
        {"terminate empties all",
         [&] {
             // Something is revoked first, so that Terminate has both a revoked and a granted list
             // to empty.
             db->SetRevokedPermission(viewer, static_cast<ENormalizedPermission>(2));
             db->Terminate();
         },
         {}, {}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // All lists are compared after each step, so a change that spills over into another module
        // or list shows up.
        EXPECT_EQ(db->GetRevokedPermissions(viewer), s.viewerRevoked);
        EXPECT_EQ(db->GetRevokedPermissions(reporting), s.reportingRevoked);
        EXPECT_EQ(db->GetPermissions(viewer), s.viewerGranted);
        EXPECT_TRUE(db->GetRevokedPermissions(untouched).empty());
        EXPECT_TRUE(db->GetPermissions(untouched).empty());
    }
}

TEST(Permissions, AChangeReachesEveryObserverOnce) {
    struct CObserver : TIObserver<CMsgPermissionChanged> {
        std::vector<int> reasons;
        void OnNotify(const CMsgPermissionChanged& m) override { reasons.push_back(m.GetReason()); }
    } a, b;
    // Attaching registers plain pointers to local objects, so both must be detached before the
    // function ends. One observer leaves between the two messages: a hears only 4, while b hears 4
    // and 5.
    CMsgPermissionChanged::AttachObserver(&a);
    CMsgPermissionChanged::AttachObserver(&b);
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(4)))->Send();
    CMsgPermissionChanged::DetachObserver(&a);
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(5)))->Send();
    CMsgPermissionChanged::DetachObserver(&b);
    EXPECT_FALSE(CMsgPermissionChanged::HasObservers());
    EXPECT_EQ(a.reasons, std::vector<int>({4}));
    EXPECT_EQ(b.reasons, std::vector<int>({4, 5}));
}

// ---- viewing timing --------------------------------------------------------------------

class ViewingTiming : public NTest::CRegistryTest {
protected:
    // The expression stands in single quotes for the shell, so it may contain only double quotes.
    // Errors come back as text and then fail the comparison.
    static std::string XPath(const std::string& file, const std::string& expr) {
        std::string out;
        NTest::Run("xmllint --xpath '" + expr + "' '" + file + "' 2>&1", &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
};

// The workstation's logger started as the main program starts it; each
// case's messages between two sweeps, read back as the sweep recorded them.
TEST_F(ViewingTiming, StartsAndFirstPaintsGiveSuccessesAndFailuresInTheLoggersOutput) {
    const std::string folder = m_dir / "amd";
    ::mkdir(folder.c_str(), 0755);
    CGKey avail;
    // The folder and the switches are stored before Init starts the logger, so that it finds them.
    ASSERT_TRUE(avail.OpenVestral(L"Availability", true));
    avail.SetTagCString(L"Path", CString::FromUtf8(folder));
    avail.SetTagBool(L"Enabled", true);
    avail.SetTagBool(L"EnablePerformance", true);
    CGKey::AddExpand(L"DATADIR", CString::FromUtf8(m_dir / "data"));
    NAmdRegistration::Init();
    CGMDLogger* logger = CGMDLogger::Instance();
    ASSERT_TRUE(logger->IsGoing());
    EXPECT_EQ(logger->GetFileBaseName(), CString(L"amdWorkstation.xml"));
    const std::string file = folder + "/amdWorkstation.xml.1";
    // The thread's own first sweep comes at its start; the next one in five minutes.
    for (int i = 0; i < 3000 && ::access(file.c_str(), F_OK) != 0; ++i) ::usleep(10000);
    // The loop above gives the first sweep up to 3000 times 10 ms, 30 seconds, before this check
    // fails the test.
    ASSERT_EQ(::access(file.c_str(), F_OK), 0);

    const auto start = [] { (new CMsgNotifyViewingTiming(true))->Send(); };
    const auto end = [] { (new CMsgNotifyViewingTiming(false))->Send(); };
    const auto paint = [] { (new CUIMsgViewportUpdated(nullptr))->Send(); };
    // The expected text is what the query gives back: "1 1 1" means one viewing succeeded, one
    // failed and one duration was recorded.
    struct Case {
        const char* what;
        std::vector<std::function<void()>> events;
        const char* expected; // succeeded, failed, durations recorded
    };
    const Case cases[] = {
        {"start then the first paint", {start, paint, paint}, "1 0 1"},
        {"two starts: the first fails, the second goes on", {start, start, paint}, "1 1 1"},
        {"an end before any paint", {start, end}, "0 1 0"},
        {"a paint without a start", {paint}, "0 0 0"},
        {"an end without a start", {end, paint}, "0 0 0"},
    };
    {
        // One observer serves all cases, so a timing left running by one case would spill into the
        // next.
        CUIPerformanceObserver observer;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // This sweep closes off earlier counts in a record of their own; the one after the
            // events then holds this case alone, and last() picks it.
            logger->Sweep();
            for (const auto& event : c.events) event();
            logger->Sweep();
            // Whatever the events were, no timing may still be running when a case ends.
            EXPECT_FALSE(observer.IsTiming());
            // With start, paint, paint the second paint finds no timing running, so the result
            // stays "1 0 1".
            EXPECT_EQ(XPath(file, "concat(/dataroot/amd[last()]/EnterViewingSucceeded,\" \","
                                  "/dataroot/amd[last()]/EnterViewingFailed,\" \","
                                  "count(/dataroot/pmd[last()]/EnterViewing))"),
                      c.expected);
        }
        // A viewing still timed when the observer goes counts as failed; it hears nothing after.
        logger->Sweep();
        start();
        EXPECT_TRUE(observer.IsTiming());
    }
    // The observer must have detached from both messages when it was destroyed; otherwise the next
    // start would reach a dead object.
    EXPECT_FALSE(CUIMsgViewportUpdated::HasObservers());
    EXPECT_FALSE(CMsgNotifyViewingTiming::HasObservers());
    // This start has no listener and adds nothing: the single failure below is that of the viewing
    // cut short.
    start();
    logger->Sweep();
    EXPECT_EQ(XPath(file, "concat(/dataroot/amd[last()]/EnterViewingSucceeded,\" \","
                          "/dataroot/amd[last()]/EnterViewingFailed)"),
              "0 1");
    // Stopped while its folder still exists, as the fixture removes that only after the test.
    logger->Terminate();
}

// ---- calibration warnings --------------------------------------------------------------

const std::string kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

class Calibration : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle holds the string resources, so it is loaded before the texts are fetched and
        // kept as long as the fixture.
        m_bundle = std::make_unique<NTest::CPaneForgeBundle>();
        ASSERT_TRUE(m_bundle->IsLoaded());
        NUi::LoadStringW(10999, &m_geometry);
        NUi::LoadStringW(10980, &m_table);
        // Were a text empty, a missing resource could not be told from a real warning.
        ASSERT_FALSE(m_geometry.IsEmpty() || m_table.IsEmpty());
    }

    // XA images: CT_small with the SOP class, modality and each case's attributes set by dcmodify (one shell for all).
    std::vector<std::unique_ptr<CDStudy>> XaImages(const std::vector<std::vector<std::string>>& cases) {
        // With set -e the script stops at the first failing command, so the one exit code checked
        // below covers all the files.
        std::string script = "set -e";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string path = m_dir / (std::to_string(i) + ".dcm");
            script += "; cp '" + kCtSmall + "' '" + path + "'";
            script += "; dcmodify -nb -i '(0008,0016)=1.2.840.10008.5.1.4.1.1.12.1' -i '(0008,0060)=XA'";
            // The single quotes also protect the backslashes between the values, which the shell
            // would otherwise take as escapes.
            for (const std::string& set : cases[i]) script += " -i '" + set + "'";
            script += " '" + path + "'";
        }
        std::string out;
        EXPECT_EQ(NTest::Run(script + " 2>&1", &out), 0) << out;
        std::vector<std::unique_ptr<CDStudy>> studies;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // One study for each file, so that index i is the same in the cases, the files and the
            // studies.
            studies.push_back(std::make_unique<CDStudy>());
            EXPECT_TRUE(studies.back()->AddIOD(
                std::make_unique<CDImage>(CString::FromUtf8(m_dir / (std::to_string(i) + ".dcm")))));
        }
        return studies;
    }

    NTest::CTempDir m_dir;
    std::unique_ptr<NTest::CPaneForgeBundle> m_bundle;
    CString m_geometry, m_table;
};

TEST_F(Calibration, TheWarningTableHoldsOnXaImagesMadeByDcmodify) {
    // The values are bits: a row expecting both warnings combines 1 and 2 to 3.
    enum { none = 0, geometry = 1, table = 2 };
    // Neighbouring rows differ in one condition. Lateral values 30\40 give no warning and 30\60
    // do, but not when the motion is STATIC; increments of 2 warn where those of -2 do not.
    const struct {
        const char* name;
        std::vector<std::string> sets;
        int warnings;
    } cases[] = {
        {"plain", {}, none},
        {"spin_up", {"(0018,1500)=DYNAMIC", "(0018,1520)=0\\0\\2", "(0018,1521)=0\\0\\0"}, geometry},
        {"spin_down", {"(0018,1500)=DYNAMIC", "(0018,1520)=0\\0\\-2", "(0018,1521)=0\\0\\0"}, none},
        {"spin_static", {"(0018,1500)=STATIC", "(0018,1520)=0\\0\\2", "(0018,1521)=0\\0\\0"}, none},
        {"spin_unknown", {"(0018,1500)=DYNAMIC", "(0018,1520)=0\\0\\0"}, geometry},
        {"lateral_30_40", {"(0018,1134)=DYNAMIC", "(0018,1136)=30\\40"}, none},
        {"lateral_30_60", {"(0018,1134)=DYNAMIC", "(0018,1136)=30\\60"}, table},
        {"lateral_static", {"(0018,1134)=STATIC", "(0018,1136)=30\\60"}, none},
        {"vertical", {"(0018,1134)=DYNAMIC", "(0018,1135)=0\\0.5"}, table},
        {"vertical_down", {"(0018,1134)=DYNAMIC", "(0018,1135)=-5\\-1"}, none},
        {"longitudinal", {"(0018,1134)=DYNAMIC", "(0018,1137)=0\\300"}, none},
        {"derived_only", {"(0008,0008)=DERIVED"}, none},
        {"derived_primary", {"(0008,0008)=DERIVED\\PRIMARY"}, geometry},
        {"both", {"(0008,0008)=DERIVED\\PRIMARY", "(0018,1134)=DYNAMIC", "(0018,1135)=1"}, geometry | table},
    };
    std::vector<std::vector<std::string>> sets;
    for (const auto& c : cases) sets.push_back(c.sets);
    // One more image, for the direct calls at the end, is made in the same shell run. It has no
    // row in the table.
    sets.push_back({"(0018,1134)=DYNAMIC", "(0018,1136)=30\\60"});
    const std::vector<std::unique_ptr<CDStudy>> studies = XaImages(sets);
    ASSERT_EQ(studies.size(), sets.size());
    // Stops one short of the end, since the last study has no case to compare with.
    for (std::size_t i = 0; i + 1 < studies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const CDImage* image = studies[i]->GetSeries(0)->GetImage(0);
        RG<CString> warnings;
        NCalibrationUtils::GetCalibrationWarnings(image, warnings);
        RG<CString> expected;
        // Added in a fixed order, geometry before table, because the comparison is sensitive to
        // order.
        if (cases[i].warnings & geometry) expected.Add(m_geometry);
        if (cases[i].warnings & table) expected.Add(m_table);
        EXPECT_EQ(warnings.Vector(), expected.Vector());
    }
    const CDImage* image = studies.back()->GetSeries(0)->GetImage(0);
    // The largest lateral value is 60: it exceeds a limit of 50 but not one of 60, so the limit
    // itself is still allowed.
    EXPECT_TRUE(NCalibrationUtils::HasTableMotion(image, 50));
    EXPECT_FALSE(NCalibrationUtils::HasTableMotion(image, 60));
    EXPECT_TRUE(NCalibrationUtils::HasVectorSameValues(image, NDcm::CTag(0x0018, 0x1135))) << "a missing list";
    // 30 and 60 differ, while a list that is missing altogether counts as having equal values.
    EXPECT_FALSE(NCalibrationUtils::HasVectorSameValues(image, NDcm::CTag(0x0018, 0x1136)));
    EXPECT_TRUE(NCalibrationUtils::HasVectorSameValues(image, NDcm::CTag(0x0028, 0x0030))) << "square pixels";
}

TEST(CalibrationWarnings, JoinedDistinctInAscendingOrderOnePerLine) {
    RG<CString> warnings;
    // No warnings give an empty text, without a line break.
    EXPECT_EQ(NCalibrationUtils::ConcatenateWarnings(warnings), CString());
    warnings.Add(L"b table");
    warnings.Add(L"a geometry");
    warnings.Add(L"b table");
    // Three entries become two lines: the repeat is dropped, the order is sorted and no line break
    // follows the last.
    EXPECT_EQ(NCalibrationUtils::ConcatenateWarnings(warnings), CString(L"a geometry\nb table"));
}

// ---- predefined texts --------------------------------------------------------------------

class PredefinedTexts : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        // The key can be opened only after the base class has set up its registry.
        m_desk = MachineKey(L"Desk");
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
    }
    void TearDown() override {
        // The log capture writes to a file in the test's folder, so it is let go before the base
        // class cleans up.
        m_log.reset();
        NTest::CRegistryTest::TearDown();
    }
    std::string Sql(const std::string& statements) {
        std::string out;
        // The statements stand in double quotes for the shell, so SQL texts inside them must use
        // single quotes.
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + statements + "\" 2>&1", &out), 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    static std::string Hex(const std::string& bytes) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        // Each byte gives two digits, the high half first: "A" becomes 41. Taking it as unsigned
        // keeps the index between 0 and 15.
        for (unsigned char c : bytes) out += std::string{digits[c >> 4], digits[c & 15]};
        return out;
    }
    // Group sub-keys with their "Texts" as the registry keeps a multi-string
    // (UTF-8, each text ended by a NUL).
    void WriteGroups(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
        // The parent key may be there from an earlier call, so inserting it again is ignored.
        std::string sql = "INSERT OR IGNORE INTO keys(parent, name, folded) SELECT id, 'PredefinedTextAnnotations', "
                          "'predefinedtextannotations' FROM keys WHERE folded = 'desk';";
        for (const auto& [name, texts] : groups) {
            std::string folded = name;
            // Keys are found by their lower-case name. The cast to unsigned char is needed because
            // tolower is undefined for negative values.
            for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string data;
            // The texts "A" and "B" become the bytes 41 00 42 00.
            for (const std::string& t : texts) data += t + std::string(1, '\0');
            sql += "INSERT INTO keys(parent, name, folded) SELECT id, '" + name + "', '" + folded +
                   "' FROM keys WHERE folded = 'predefinedtextannotations';";
            // The bytes go in as a hex literal because a command line cannot carry a NUL; the cast
            // then stores them as text. The key is found by its folded name alone, so a group's
            // name must not occur elsewhere in the registry.
            sql += "INSERT INTO vals(key, name, folded, type, data) SELECT id, 'Texts', 'texts', 7, CAST(X'" +
                   Hex(data) + "' AS TEXT) FROM keys WHERE folded = '" + folded + "';";
        }
        Sql(sql);
    }
    // "name=text|text" per group key, in the keys' code-unit order.
    std::string StoredGroups() {
        // The data is fetched as hex so that NULs or line breaks in it cannot disturb the one line
        // per key that the loop relies on.
        const std::string rows = Sql(
            "SELECT k.name || '=' || hex(v.data) FROM keys k JOIN vals v ON v.key = k.id JOIN keys p ON k.parent = "
            "p.id WHERE p.folded = 'predefinedtextannotations' AND v.folded = 'texts' ORDER BY k.name;");
        std::string out;
        std::size_t at = 0;
        while (at < rows.size()) {
            std::size_t nl = rows.find('\n', at);
            if (nl == std::string::npos) nl = rows.size();
            const std::string row = rows.substr(at, nl - at);
            // Hex digits contain no equals sign, so the first one ends the key's name as long as
            // the name has none.
            const std::size_t eq = row.find('=');
            std::string text;
            for (std::size_t i = eq + 1; i + 1 < row.size(); i += 2) {
                const char c = static_cast<char>(std::stoi(row.substr(i, 2), nullptr, 16));
                // Each NUL turns into a bar and the bars at the end are then cut: 41 00 42 00
                // reads "A|B".
                text += c == '\0' ? '|' : c;
            }
            while (!text.empty() && text.back() == '|') text.pop_back();
            out += (out.empty() ? "" : " ") + row.substr(0, eq) + "=" + text;
            at = nl + 1;
        }
        return out;
    }
    static std::vector<std::string> Group(const CUIPredefTextAnnotsMgr& mgr, int index) {
        RG<CString> texts;
        EXPECT_TRUE(mgr.GetGroup(&texts, index));
        std::vector<std::string> out;
        for (const CString& t : texts) out.push_back(t.ToUtf8());
        return out;
    }
    // The array is created with new and handed to InsertGroup; the tests never delete it.
    // Texts("New ", 2) holds "New 1" and "New 2".
    static RG<CString>* Texts(const std::string& prefix, int count) {
        auto* group = new RG<CString>;
        for (int i = 1; i <= count; ++i) group->Add(CString::FromUtf8(prefix + std::to_string(i)));
        return group;
    }

    CGKey m_desk;
    std::unique_ptr<NTest::CLogCapture> m_log;
};

TEST_F(PredefinedTexts, GroupsLoadInCodeUnitOrderAndGoBackToTheirOwnKeys) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    // The empty text in the middle checks that dropping it does not end the list early.
    groups.push_back({"Group", {"Stenosis", "", "Occlusion"}});
    for (int i = 1; i <= 10; ++i) groups.push_back({"Group" + std::to_string(i), {"Text " + std::to_string(i)}});
    WriteGroups(groups);
    // Names are compared character by character, so Group10 comes before Group2, as "1" is less
    // than "2" in the sixth place.
    const char* order[] = {"Text 1", "Text 10", "Text 2", "Text 3", "Text 4", "Text 5",
                           "Text 6", "Text 7",  "Text 8", "Text 9"};
    {
        // The block matters: the manager stores its groups when it is destroyed, and the database
        // is read after that.
        CUIPredefTextAnnotsMgr mgr(m_desk);
        ASSERT_EQ(mgr.GetGroupCount(), 11);
        EXPECT_EQ(Group(mgr, 0), std::vector<std::string>({"Stenosis", "Occlusion"})) << "empty texts are dropped";
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Group(mgr, i + 1), std::vector<std::string>({order[i]})) << i;
        EXPECT_FALSE(mgr.IsModified());
        // Ids count texts from 10642 on. The first group keeps two texts and takes 10642 and
        // 10643, so the second group starts at 10644.
        EXPECT_EQ(mgr.GetText(10644), CString(L"Text 1"));
        EXPECT_EQ(mgr.GetText(10645), CString(L"Text 10"));
        // Every group changed and stored again.
        std::vector<RG<CString>*> changed;
        for (int i = 0; i < mgr.GetGroupCount(); ++i) {
            RG<CString> texts;
            mgr.GetGroup(&texts, i);
            // The texts are copied into new arrays before Clear, which drops the groups they came
            // from.
            auto* group = new RG<CString>;
            for (const CString& t : texts) group->Add(t + L"!");
            changed.push_back(group);
        }
        mgr.Clear();
        // An index of -1 appends, so the loaded order is kept and each changed group returns to
        // the key it was read from.
        for (RG<CString>* g : changed) mgr.InsertGroup(g, -1);
        EXPECT_TRUE(mgr.IsModified());
    }
    EXPECT_EQ(StoredGroups(), "Group=Stenosis!|Occlusion! Group1=Text 1! Group10=Text 10! Group2=Text 2! "
                              "Group3=Text 3! Group4=Text 4! Group5=Text 5! Group6=Text 6! Group7=Text 7! "
                              "Group8=Text 8! Group9=Text 9!");

    // A group of empty texts only is dropped; its key is reused by the next
    // group, the key past the groups goes, and a new group gets a key of its
    // own after the others; reading again gives the same order.
    Sql("UPDATE vals SET data = CAST(X'0000' AS TEXT) WHERE key = (SELECT id FROM keys WHERE folded = 'group7');");
    {
        CUIPredefTextAnnotsMgr mgr(m_desk);
        ASSERT_EQ(mgr.GetGroupCount(), 10);
        // Group7 is gone, so the order runs Group, Group1, Group10, Group2 to Group6, Group8,
        // which puts Group8 at index 8.
        EXPECT_EQ(Group(mgr, 8), std::vector<std::string>({"Text 8!"}));
        // An index past the end appends as well. These four groups are cleared again with the
        // rest, so nothing may be left to store.
        mgr.InsertGroup(Texts("New ", 2), 99);
        mgr.InsertGroup(Texts("First ", 1), 0);
        mgr.InsertGroup(Texts("Gone ", 1), -1);
        mgr.InsertGroup(Texts("Second ", 1), 1);
        mgr.Clear();
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM keys k JOIN keys p ON k.parent = p.id "
                  "WHERE p.folded = 'predefinedtextannotations';"),
              "0")
        << "cleared groups leave no keys";
    WriteGroups({{"Group2", {"Two"}}, {"Group10", {"Ten"}}});
    {
        CUIPredefTextAnnotsMgr mgr(m_desk);
        ASSERT_EQ(mgr.GetGroupCount(), 2);
        // Loaded as Ten, Two; appending one group and putting another in front gives First, Ten,
        // Two, New.
        mgr.InsertGroup(Texts("New ", 2), 99);
        mgr.InsertGroup(Texts("First ", 1), 0);
    }
    // A fresh manager sees only what was stored, so this order comes from the key names alone.
    CUIPredefTextAnnotsMgr again(m_desk);
    ASSERT_EQ(again.GetGroupCount(), 4);
    const std::vector<std::vector<std::string>> expected = {{"First 1"}, {"Ten"}, {"Two"}, {"New 1", "New 2"}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Group(again, i), expected[static_cast<std::size_t>(i)]) << i;
    // Keys are filled by position: the front group takes Group10 and Ten moves to Group2. The last
    // of the 28 characters is the first letter of the new key's name, which sorts after the
    // others.
    EXPECT_EQ(StoredGroups().substr(0, 28), "Group10=First 1 Group2=Ten e") << StoredGroups();
}

TEST_F(PredefinedTexts, CommandIdsRunOverAllGroupsUpToAHundredTexts) {
    CUIPredefTextAnnotsMgr mgr(m_desk);
    EXPECT_EQ(mgr.GetGroupCount(), 0);
    EXPECT_EQ(mgr.CreateMenu(), nullptr) << "no groups, no menu";
    mgr.InsertGroup(Texts("A", 3), -1);
    mgr.InsertGroup(Texts("B", 4), -1);
    // The first group takes 10642 to 10644 and the second 10645 to 10648, so 10647 is its third
    // text.
    EXPECT_EQ(mgr.GetText(10647), CString(L"B3")) << "the second group's third text";
    EXPECT_EQ(mgr.GetText(10648), CString(L"B4"));
    // One below the first id, one past the last text, and one past the hundredth id: all give an
    // empty text.
    for (int id : {10641, 10649, 10742}) EXPECT_EQ(mgr.GetText(id), CString()) << id;
    std::unique_ptr<CMenu> menu = mgr.CreateMenu();
    ASSERT_NE(menu, nullptr);
    // Seven texts and the separator between the groups, which shows up as id 0 below and uses up
    // no command id.
    ASSERT_EQ(menu->GetMenuItemCount(), 8);
    std::vector<UINT> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(menu->GetMenuItemID(i));
    EXPECT_EQ(ids, std::vector<UINT>({10642, 10643, 10644, 0, 10645, 10646, 10647, 10648}));
    CString text;
    // A flag of 0 looks the item up by command id, not by position.
    menu->GetMenuString(10647, text, 0);
    EXPECT_EQ(text, CString(L"B3"));
    mgr.Clear();
    mgr.InsertGroup(Texts("A", 60), -1);
    mgr.InsertGroup(Texts("B", 40), -1);
    EXPECT_NE(mgr.CreateMenu(), nullptr) << "a hundred texts fit";
    // The hundredth text has the last id, 10642 + 99.
    EXPECT_EQ(mgr.GetText(10741), CString(L"B40"));
    mgr.Clear();
    mgr.InsertGroup(Texts("A", 60), -1);
    mgr.InsertGroup(Texts("B", 50), -1);
    // Checked before the menu is built, so the entry found afterwards comes from the 110 texts and
    // not from the full hundred.
    EXPECT_TRUE(m_log->Logged(11497).empty());
    EXPECT_EQ(mgr.CreateMenu(), nullptr);
    EXPECT_EQ(m_log->Logged(11497), std::vector<std::string>({"Total number of predefined text annotations exceeds limit."}));
    // Emptied so that the manager has no groups left to store when it is destroyed.
    mgr.Clear();
}

} // namespace
