// The selection utilities over RIS items of OrderLink, some of which also
// say where they lie (IRLocation) and which sessions serve them
// (IRConnection); the DICOM client is found through a connection-service
// double in a second process and opened against DCMTK's dcmqrscp.
#include "basecraft/gkey.h"
#include "basecraft/terminatemgr.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "orderlink/listctrl/riscmd.h"
#include "orderlink/rconnection.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "platform/localpipe.h"
#include "queuegrid/control/queuegrid.h"
#include "registry_fixture.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/dcmqrscp.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace NLVSelectionUtils;

// As the application does before it exits: the shared client's session
// closes while the process's threads and their data still live.
class CSelTerminateAtExit : public ::testing::Environment {
public:
    // gtest calls this once, after the last test of the program, and owns the registered
    // environment, so nothing deletes it here.
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_selTerminateAtExit = ::testing::AddGlobalTestEnvironment(new CSelTerminateAtExit);

// A RIS item that says where it lies and which clients serve it.
template <class Base>
class TSelPlaced : public Base, public IRLocation, public IRConnection {
public:
    // The numbers are the places the item claims. Without any, it still answers the location
    // question, but with no each time, unlike a plain item, which cannot be asked at all.
    explicit TSelPlaced(std::set<int> kinds = {}) : m_kinds(std::move(kinds)) {}
    // Every question is logged before it is answered, so a test can check which places were asked
    // for, in which order, and that asking stopped in time. The utilities are expected to pass
    // false for the second argument.
    bool IsLocation(int kind, bool all) override {
        asked.push_back(kind);
        EXPECT_FALSE(all);
        return m_kinds.count(kind) != 0;
    }
    // Both sessions are null until a test sets them, which stands for an item that is served by no
    // client of its own.
    ref_ptr<CSDB_QR_Client> GetQRClient() override { return qr; }
    ref_ptr<CSDB_Local_Client> GetLocalDBClient() override { return local; }

    // Grows with every question and is never emptied here; a test clears it before the calls it
    // wants to observe.
    std::vector<int> asked;
    ref_ptr<CSDB_QR_Client> qr;
    ref_ptr<CSDB_Local_Client> local;

private:
    // As the tests below use them: 0 is local, 1 the own network, 2 a network source, 3 a DICOM
    // node, 4 media, 5 PACS and 6 the archive. A local study is given both 0 and 1, as it also
    // counts as lying in the own network.
    std::set<int> m_kinds;
};

using CSelStudy = TSelPlaced<CRRisStudy>;
using CSelSeries = TSelPlaced<CRRisSeries>;
using CSelImage = TSelPlaced<CRRisImage>;

// The study's relation sits in the system's private block, as the lists put it.
void PutRelation(NDcm::CSet* set, const wchar_t* relation) {
    // A failed assertion leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    NDcm::CValue value(NDcm::EVR_LO);
    ASSERT_TRUE(value.Set(CString(relation)));
    ASSERT_TRUE(set->InsertPrivateValue(NDcm::CTag(0x3109, 0x100C), L"LUMIVUE_3109_10", value).IsPrivate());
}

// Without a relation the attribute is left out altogether, which is not the same as an empty one;
// such a study does not count as a prior.
ref_ptr<IRisStudy> PlainStudy(const wchar_t* uid, const wchar_t* relation = nullptr) {
    ref_ptr<IRisStudy> study(new CRRisStudy);
    study->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, CString(uid));
    if (relation) PutRelation(&study->GetDcmSet(), relation);
    return study;
}

// Returns the concrete type, so that a test can reach the log of questions and set the sessions.
ref_ptr<CSelStudy> PlacedStudy(const wchar_t* uid, std::set<int> kinds) {
    ref_ptr<CSelStudy> study(new CSelStudy(std::move(kinds)));
    study->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, CString(uid));
    return study;
}

// Links both ways: the study gets the series and the series gets its study. The utilities go up
// from a lower item to its study, so a series that was merely added would not be enough. Tests
// that need a series with a place of its own do these two steps by hand.
ref_ptr<IRisSeries> SeriesOf(IRisStudy* study, const wchar_t* uid) {
    ref_ptr<IRisSeries> series(new CRRisSeries);
    series->GetDcmSet().InsertValue(NDcm::tagSeriesInstanceUID, CString(uid));
    study->SeriesAdd(series);
    series->SetStudy(ref_ptr<IRisStudy>(study));
    return series;
}

// The same two links one level down. An image made without this helper has no series and serves as
// the orphan in the tests.
ref_ptr<IRisImage> ImageOf(IRisSeries* series, const wchar_t* uid) {
    ref_ptr<IRisImage> image(new CRRisImage);
    image->GetDcmSet().InsertValue(NDcm::tagSOPInstanceUID, CString(uid));
    series->ImageAdd(image);
    image->SetSeries(ref_ptr<IRisSeries>(series));
    return image;
}

// Keeps the order given, and the tests rely on it: the collectors report taken and refused items
// in the order of the selection.
RGR<IRisBase> Selection(std::initializer_list<IRisBase*> items) {
    RGR<IRisBase> list;
    for (IRisBase* item : items) list.Add(item);
    return list;
}

// One line per result item: its UID (study, series or image) and the id
// whose text it carries, "+" when it counted as success.
std::vector<std::string> ResultLines(const CRCmdStateItems& items) {
    // The result items carry only text, so the known ids are turned into their texts and looked up
    // backwards. That frees the expectations from the wording of the language file, but the bundle
    // must be loaded first.
    static const unsigned ids[] = {30766, 30767, 30768, 30769, 30770, 30771, 30772, 30924, 30925, 30926};
    std::map<std::wstring, unsigned> byText;
    for (unsigned id : ids) byText[CUIMsgStr(id, 0).ToString().GetString()] = id;
    std::vector<std::string> lines;
    for (int i = 0; i < items.GetSize(); ++i) {
        bool success = false;
        const NDcm::CSet* set = items.GetSet(i, &success);
        // The deepest identifier wins: image, then series, then study, and the patient ID last. A
        // patient without studies, which has no UID, is thus still named, as in "EMPTY 30768".
        CString uid = set->GetString(NDcm::tagSOPInstanceUID);
        if (uid.IsEmpty()) uid = set->GetString(NDcm::tagSeriesInstanceUID);
        if (uid.IsEmpty()) uid = set->GetString(NDcm::tagStudyInstanceUID);
        if (uid.IsEmpty()) uid = set->GetString(NDcm::tagPatientID);
        const CString text = set->GetString(NDcm::CTag(0x3109, 0x1011));
        const auto found = byText.find(text.GetString());
        // A text that belongs to none of the ids is printed after a question mark, so a failure
        // shows what was really reported. A refused study reads "5.2 30772"; a success would end
        // in "+".
        lines.push_back(uid.ToUtf8() + " " +
                        (found == byText.end() ? "?" + text.ToUtf8() : std::to_string(found->second)) +
                        (success ? "+" : ""));
    }
    return lines;
}

// A template because the collectors fill lists of studies as well as lists of mixed items. An item
// without any UID gives an empty string and so still shows up in a comparison.
template <class List>
std::vector<std::string> Uids(const List& list) {
    std::vector<std::string> uids;
    for (const auto& item : list) {
        CString uid = item->GetDcmSet().GetString(NDcm::tagSOPInstanceUID);
        if (uid.IsEmpty()) uid = item->GetDcmSet().GetString(NDcm::tagSeriesInstanceUID);
        if (uid.IsEmpty()) uid = item->GetDcmSet().GetString(NDcm::tagStudyInstanceUID);
        uids.push_back(uid.ToUtf8());
    }
    return uids;
}

class SelectionUtils : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"});
        // No database service: the shared client stays empty.
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        // The process id makes the pipe name this run's own, so a service that happens to run on
        // the machine, or a test program running in parallel, is not reached by accident.
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface",
                                      CString::FromUtf8("\\\\.\\pipe\\LvSelectionNone" + std::to_string(::getpid()))));
    }
    void TearDown() override {
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CRegistryTest::TearDown();
    }

    NTagWidgetsTest::BundleList m_bundles;
};

TEST_F(SelectionUtils, TheStudyOfEachLevel) {
    ref_ptr<IRisStudy> study = PlainStudy(L"1.1");
    ref_ptr<IRisSeries> series = SeriesOf(study.get(), L"1.1.1");
    ref_ptr<IRisImage> image = ImageOf(series.get(), L"1.1.1.1");
    ref_ptr<IRisImage> orphan(new CRRisImage);
    ref_ptr<IRisResult> result(new CRRisResult);
    // The result is given a study and still yields none below: GetStudy answers for a study and
    // what lies beneath it, not for other items that refer to one.
    result->SetStudy(study);
    ref_ptr<IRisPatient> patient(new CRRisPatient);
    patient->StudyAdd(study);
    const struct {
        const char* name;
        IRisBase* item;
        IRisStudy* expected;
    } cases[] = {
        {"study", study.get(), study.get()}, {"series", series.get(), study.get()},
        {"image", image.get(), study.get()}, {"image without series", orphan.get(), nullptr},
        {"result", result.get(), nullptr},   {"patient", patient.get(), nullptr},
        {"nothing", nullptr, nullptr},
    };
    // Compared by address, so it must be the very study object of the chain and not a copy with
    // the same UID.
    for (const auto& c : cases) EXPECT_EQ(GetStudy(c.item).get(), c.expected) << c.name;
}

// Each test asks the item's own location first; an item without one is
// judged by its study, and a study without one lies nowhere.
TEST_F(SelectionUtils, LocationsComeFromTheItemOrItsStudy) {
    // The series and image below it say nothing about their place, so their rows in the table can
    // only be right if the study was asked.
    ref_ptr<CSelStudy> placed = PlacedStudy(L"2.1", {0, 1});
    ref_ptr<IRisSeries> plainSeriesOfPlaced = SeriesOf(placed.get(), L"2.1.1");
    ref_ptr<IRisImage> plainImageOfPlaced = ImageOf(plainSeriesOfPlaced.get(), L"2.1.1.1");
    ref_ptr<IRisStudy> plain = PlainStudy(L"2.2");
    ref_ptr<IRisSeries> plainSeries = SeriesOf(plain.get(), L"2.2.1");
    // This series claims PACS while its study is local. The expected row has PACS alone, so the
    // item's own answer replaces that of the study and is not combined with it.
    ref_ptr<CSelSeries> placedSeries(new CSelSeries({5}));
    placed->SeriesAdd(ref_ptr<IRisSeries>(placedSeries.get()));
    placedSeries->SetStudy(ref_ptr<IRisStudy>(placed.get()));
    ref_ptr<CSelStudy> node = PlacedStudy(L"2.3", {3}), network = PlacedStudy(L"2.4", {2});
    ref_ptr<CSelStudy> media = PlacedStudy(L"2.5", {4}), archive = PlacedStudy(L"2.6", {6});

    // local, ostrel, remote, volume, pacs, archive
    const struct {
        const char* name;
        IRisBase* item;
        std::vector<bool> expected;
    } cases[] = {
        {"local study", placed.get(), {true, true, false, false, false, false}},
        {"its plain series", plainSeriesOfPlaced.get(), {true, true, false, false, false, false}},
        {"its plain image", plainImageOfPlaced.get(), {true, true, false, false, false, false}},
        {"a series of its own place", placedSeries.get(), {false, false, false, false, true, false}},
        {"plain study", plain.get(), {false, false, false, false, false, false}},
        {"plain series of a plain study", plainSeries.get(), {false, false, false, false, false, false}},
        {"DICOM node", node.get(), {false, false, true, false, false, false}},
        {"network source", network.get(), {false, false, true, false, false, false}},
        {"media", media.get(), {false, false, false, true, false, false}},
        {"archive", archive.get(), {false, false, false, false, false, true}},
        {"nothing", nullptr, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        // The calls stand in the order of the table's columns; keep the two in step when a place
        // is added.
        const std::vector<bool> got{IsLocalItem(c.item),       IsOstrelItem(c.item), IsRemoteItem(c.item),
                                    IsDICOMVolumeItem(c.item), IsPACSItem(c.item),   IsArcheonItem(c.item)};
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Remote asks the DICOM node before the network's sources.
    node->asked.clear();
    network->asked.clear();
    // The answers are dropped, as the table has checked them already; only the log of questions
    // counts here.
    IsRemoteItem(node.get());
    IsRemoteItem(network.get());
    // The node says yes to 3, so 2 is never asked. The network source says no to 3 and is then
    // asked for 2, which gives the log 3, 2.
    EXPECT_EQ(node->asked, std::vector<int>{3});
    EXPECT_EQ(network->asked, (std::vector<int>{3, 2}));
}

// Priors are left out unless asked for; the relation is matched as written.
// A patient whose studies were never queried, with no tags to query them
// by, has none.
TEST_F(SelectionUtils, StudiesOfPatientsAndWorkListItems) {
    ref_ptr<IRisPatient> patient(new CRRisPatient);
    RGR<IRisStudy> out;
    // Minus one means that the studies were never queried, which differs from a patient known to
    // have none. The failed call must leave it so, or a later query would be taken for done.
    EXPECT_EQ(patient->StudyGetSize(), -1);
    EXPECT_FALSE(GetStudies(&out, patient.get(), RG<unsigned long>(), true));
    EXPECT_EQ(patient->StudyGetSize(), -1) << "nothing was queried";
    EXPECT_TRUE(out.IsEmpty());

    // Only the relation differs: none, "PRIOR" in capitals, and "prior" in small letters. The last
    // is an ordinary study, since the match is exact.
    ref_ptr<IRisStudy> current = PlainStudy(L"3.1"), prior = PlainStudy(L"3.2", L"PRIOR"),
                       lower = PlainStudy(L"3.3", L"prior");
    for (auto& s : {current, prior, lower}) patient->StudyAdd(s);
    EXPECT_FALSE(IsPrior(current.get()));
    EXPECT_TRUE(IsPrior(prior.get()));
    EXPECT_FALSE(IsPrior(lower.get()));

    // With the default arguments priors are left out, so 3.2 is missing; the call below asks for
    // them and gets all three in the order they were added.
    ASSERT_TRUE(GetStudies(&out, patient.get()));
    EXPECT_EQ(Uids(out), (std::vector<std::string>{"3.1", "3.3"}));
    RGR<IRisStudy> all;
    ASSERT_TRUE(GetStudies(&all, patient.get(), RG<unsigned long>(), true));
    EXPECT_EQ(Uids(all), (std::vector<std::string>{"3.1", "3.2", "3.3"}));

    ref_ptr<IRisWorkListItem> item(new CRRisWorkListItem);
    RGR<IRisStudy> none;
    EXPECT_FALSE(GetStudies(&none, item.get(), RG<unsigned long>(), true));
    item->AddStudy(prior);
    // The result tells whether the item has studies, not whether any were put in the list. A
    // caller that needs at least one study has to look at the list too.
    EXPECT_TRUE(GetStudies(&none, item.get(), RG<unsigned long>(), false)) << "it has studies, all of them priors";
    EXPECT_TRUE(none.IsEmpty());

    // A study stands for itself, a series for its study.
    RGR<IRisStudy> one;
    ref_ptr<IRisSeries> series = SeriesOf(current.get(), L"3.1.1");
    EXPECT_TRUE(GetStudies(&one, series.get()));
    EXPECT_EQ(Uids(one), std::vector<std::string>{"3.1"});
    ref_ptr<IRisImage> orphan(new CRRisImage);
    // An image that leads to no study is a failure, while the study and the series above succeed.
    EXPECT_FALSE(GetStudies(&one, orphan.get()));
}

TEST_F(SelectionUtils, LevelsAndTypesOfASelection) {
    // The local study claims 0 and 1, the network study only 1, so the difference between the two
    // flags can be seen.
    ref_ptr<CSelStudy> local = PlacedStudy(L"4.1", {0, 1}), ostrel = PlacedStudy(L"4.2", {1}),
                       pacs = PlacedStudy(L"4.3", {5});
    ref_ptr<IRisSeries> localSeries = SeriesOf(local.get(), L"4.1.1");
    ref_ptr<IRisSeries> ostrelSeries = SeriesOf(ostrel.get(), L"4.2.1");
    ref_ptr<IRisPatient> patient(new CRRisPatient);
    ref_ptr<IRisStudy> plain = PlainStudy(L"4.4");

    const struct {
        const char* name;
        RGR<IRisBase> selection;
        // Zero stands for no common level: an empty selection and a mix of patient and study both
        // give it. Two studies give 9 wherever they lie, and a series gives 10.
        int level;
    } levels[] = {
        {"empty", Selection({}), 0},
        {"patient and study", Selection({patient.get(), local.get()}), 0},
        {"two studies", Selection({local.get(), plain.get()}), 9},
        {"one series", Selection({localSeries.get()}), 10},
    };
    for (const auto& c : levels) EXPECT_EQ(GetItemLevel(c.selection), c.level) << c.name;

    // localStudy, ostrelStudy, ostrel, remote, volume, pacs, archive
    const struct {
        const char* name;
        RGR<IRisBase> selection;
        // The first two flags need an item that is itself a study. A local series therefore raises
        // the own-network flag in the third place but neither of the study flags.
        std::vector<bool> expected;
    } types[] = {
        {"a local series is no local study",
         Selection({localSeries.get()}),
         {false, false, true, false, false, false, false}},
        {"local study", Selection({local.get()}), {true, true, true, false, false, false, false}},
        {"network series, then PACS study",
         Selection({ostrelSeries.get(), pacs.get()}),
         {false, false, true, false, false, true, false}},
        {"nothing", Selection({}), {false, false, false, false, false, false, false}},
    };
    for (const auto& c : types) {
        // All start as false because the function only raises flags and never lowers them. In the
        // mixed row the series raises the own-network flag and the study after it adds PACS.
        bool f[7] = {};
        GetSelectionTypes(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], c.selection);
        EXPECT_EQ(std::vector<bool>(f, f + 7), c.expected) << c.name;
    }
    // A flag not given is not asked; a flag already set stays set.
    bool remote = true, ostrelFlag = false;
    // The plain study lies nowhere, so it raises neither flag. The one that was true before stays
    // true, which is why a caller has to clear its flags before the call.
    GetSelectionTypes(nullptr, nullptr, &ostrelFlag, &remote, nullptr, nullptr, nullptr, Selection({plain.get()}));
    EXPECT_TRUE(remote);
    EXPECT_FALSE(ostrelFlag);
    // The walk stops once every given flag is set: the second item is not asked.
    pacs->asked.clear();
    bool local1 = false;
    // The first study already answers the only flag given, so the PACS study behind it must have
    // an empty log.
    GetSelectionTypes(&local1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      Selection({local.get(), pacs.get()}));
    EXPECT_TRUE(local1);
    EXPECT_TRUE(pacs->asked.empty());
}

// The collectors over one mixed selection: what each takes and why it
// refuses the rest.
TEST_F(SelectionUtils, CollectorsTakeTheirSourcesAndReportTheRest) {
    // One study for each kind of place, so that each collector finds something to take and
    // something to refuse.
    ref_ptr<CSelStudy> local = PlacedStudy(L"5.1", {0, 1}), ostrel = PlacedStudy(L"5.2", {1}),
                       node = PlacedStudy(L"5.3", {3}), media = PlacedStudy(L"5.4", {4}),
                       pacs = PlacedStudy(L"5.5", {5}), archive = PlacedStudy(L"5.6", {6});
    ref_ptr<IRisStudy> nowhere = PlainStudy(L"5.7");
    ref_ptr<IRisSeries> localSeries = SeriesOf(local.get(), L"5.1.1");
    // It has an ID but no studies, and no queried list either, which makes it the patient that has
    // to be refused as a whole.
    ref_ptr<IRisPatient> empty(new CRRisPatient);
    empty->GetDcmSet().InsertValue(NDcm::tagPatientID, L"EMPTY");
    ref_ptr<IRisPatient> patient(new CRRisPatient);
    // A prior that would be taken on account of its place. Whether it appears depends only on the
    // switch for priors.
    ref_ptr<CSelStudy> localPrior = PlacedStudy(L"5.8", {0, 1});
    PutRelation(&localPrior->GetDcmSet(), L"PRIOR");
    patient->StudyAdd(ref_ptr<IRisStudy>(localPrior.get()));
    // Carries a study UID but no study object, so the collectors have nothing to take and refuse
    // it under that UID.
    ref_ptr<IRisResult> result(new CRRisResult);
    result->GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, L"5.9");

    const RGR<IRisBase> selection =
        Selection({local.get(), ostrel.get(), node.get(), media.get(), pacs.get(), archive.get(), nowhere.get(),
                   localSeries.get(), empty.get(), patient.get(), result.get()});
    using FStudies =
        bool (*)(RGR<IRisStudy>*, ref_ptr<CRCmdStateItems>, const RGR<IRisBase>&, const RG<unsigned long>&, bool);
    using FLower =
        bool (*)(RGR<IRisBase>*, ref_ptr<CRCmdStateItems>, const RGR<IRisBase>&, const RG<unsigned long>&, bool);
    // Each row sets one of the two function pointers and leaves the other null, because the
    // collectors of studies and those of lower items fill different list types.
    const struct {
        const char* name;
        FStudies studies;
        FLower lower;
        // Where this is false, the prior 5.8 is missing from both lists: it is passed over without
        // a report. Its patient is not refused either, as it does have studies.
        bool priors;
        std::vector<std::string> taken;
        // The texts by cause: 30766 DICOM node, 30767 no known place, 30768 patient without
        // studies, 30769 below study level, 30770 result item, 30771 local, 30772 own network,
        // 30924 PACS, 30925 media, 30926 archive. The place ids appear only where the collector
        // does not accept that place. Study 5.1 lies in 0 and 1 but is refused as local by the
        // PACS collector, so local is named before the own network.
        std::vector<std::string> refused;
    } cases[] = {
        {"local",
         GetLocalStudies,
         nullptr,
         false,
         {"5.1"},
         {"5.2 30772", "5.3 30766", "5.4 30925", "5.5 30924", "5.6 30926", "5.7 30767", "5.1.1 30769", "EMPTY 30768",
          "5.9 30770"}},
        {"own network",
         GetOstrelStudies,
         nullptr,
         true,
         {"5.1", "5.2", "5.8"},
         {"5.3 30766", "5.4 30925", "5.5 30924", "5.6 30926", "5.7 30767", "5.1.1 30769", "EMPTY 30768", "5.9 30770"}},
        {"network, PACS, archive",
         GetOstrelPacsArcheonStudies,
         nullptr,
         false,
         {"5.1", "5.2", "5.5", "5.6"},
         {"5.3 30766", "5.4 30925", "5.7 30767", "5.1.1 30769", "EMPTY 30768", "5.9 30770"}},
        {"all",
         GetAllStudies,
         nullptr,
         true,
         {"5.1", "5.2", "5.3", "5.4", "5.5", "5.6", "5.8"},
         {"5.7 30767", "5.1.1 30769", "EMPTY 30768", "5.9 30770"}},
        {"local or lower",
         nullptr,
         GetLocalStudiesOrLower,
         false,
         {"5.1", "5.1.1"},
         {"5.2 30772", "5.3 30766", "5.4 30925", "5.5 30924", "5.6 30926", "5.7 30767", "EMPTY 30768", "5.9 30770"}},
        {"PACS or lower: a local item names its place",
         nullptr,
         GetPacsStudiesOrLower,
         false,
         {"5.5"},
         {"5.1 30771", "5.2 30772", "5.3 30766", "5.4 30925", "5.6 30926", "5.7 30767", "5.1.1 30771", "EMPTY 30768",
          "5.9 30770"}},
        {"own network or lower",
         nullptr,
         GetOstrelStudiesOrLower,
         true,
         {"5.1", "5.2", "5.1.1", "5.8"},
         {"5.3 30766", "5.4 30925", "5.5 30924", "5.6 30926", "5.7 30767", "EMPTY 30768", "5.9 30770"}},
        {"all or lower",
         nullptr,
         GetAllStudiesOrLower,
         false,
         {"5.1", "5.2", "5.3", "5.4", "5.5", "5.6", "5.1.1"},
         {"5.7 30767", "EMPTY 30768", "5.9 30770"}},
    };
    for (const auto& c : cases) {
        // New for each row, since the collectors add to it and reports of an earlier row would mix
        // with this one's.
        ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
        std::vector<std::string> taken;
        if (c.studies) {
            RGR<IRisStudy> out;
            // True although most rows refuse several items: the return value does not say that
            // everything was taken, the report does.
            EXPECT_TRUE(c.studies(&out, items, selection, RG<unsigned long>(), c.priors)) << c.name;
            taken = Uids(out);
        } else {
            RGR<IRisBase> out;
            EXPECT_TRUE(c.lower(&out, items, selection, RG<unsigned long>(), c.priors)) << c.name;
            taken = Uids(out);
        }
        // The order is checked as well. Studies of a patient come where the patient stands in the
        // selection, which puts 5.8 behind 5.1.1 in the rows that take both.
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(ResultLines(*items), c.refused) << c.name;
    }

    // The mask form: bit 4 alone is the PACS collector; no bit takes nothing.
    for (unsigned mask : {0x10u, 0x0u}) {
        ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
        RGR<IRisBase> out;
        // 0x10 is bit 4, so the PACS study 5.5 is taken and the local one refused. With 0 both are
        // refused, each with the text of its own place, and the call still returns true.
        EXPECT_TRUE(
            GetStudiesOrLower(&out, items, Selection({pacs.get(), local.get()}), RG<unsigned long>(), false, mask));
        const std::vector<std::string> taken = mask ? std::vector<std::string>{"5.5"} : std::vector<std::string>{};
        EXPECT_EQ(Uids(out), taken);
        const std::vector<std::string> refused =
            mask ? std::vector<std::string>{"5.1 30771"} : std::vector<std::string>{"5.5 30924", "5.1 30771"};
        EXPECT_EQ(ResultLines(*items), refused);
    }
}

// A series alone: the study collectors refuse it as too low, the others take it.
TEST_F(SelectionUtils, ASeriesIsBelowTheStudyCollectors) {
    // The study claims every place, so its series cannot be refused for where it lies; the level
    // is the only reason left.
    ref_ptr<CSelStudy> study = PlacedStudy(L"6.1", {0, 1, 2, 3, 4, 5, 6});
    ref_ptr<IRisSeries> series = SeriesOf(study.get(), L"6.1.1");
    ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
    RGR<IRisStudy> studies;
    // The call succeeds with an empty list; that the series was refused can be seen only in the
    // report.
    EXPECT_TRUE(GetAllStudies(&studies, items, Selection({series.get()}), RG<unsigned long>(), false));
    EXPECT_TRUE(studies.IsEmpty());
    EXPECT_EQ(ResultLines(*items), std::vector<std::string>{"6.1.1 30769"});
    ref_ptr<CRCmdStateItems> lowerItems(new CRCmdStateItems);
    RGR<IRisBase> lower;
    EXPECT_TRUE(GetAllStudiesOrLower(&lower, lowerItems, Selection({series.get()}), RG<unsigned long>(), false));
    EXPECT_EQ(Uids(lower), std::vector<std::string>{"6.1.1"});
    EXPECT_EQ(lowerItems->GetSize(), 0);
    // A report without entries counts as successful, so a caller need not treat the empty case on
    // its own.
    EXPECT_TRUE(lowerItems->IsSuccessful());
}

// The item's own session first, then its study's, then the shared client,
// which is empty here as no service runs.
TEST_F(SelectionUtils, ClientsComeFromTheItemThenItsStudy) {
    // Clients with different names, never opened; the test only follows which object is handed
    // out.
    ref_ptr<CSDB_Local_Client> studyLocal(new CSDB_Local_Client(L"study")),
        seriesLocal(new CSDB_Local_Client(L"series"));
    ref_ptr<CSDB_QR_Client> studyQr(new CSDB_QR_Client(L"qr"));
    // No places are claimed, so what follows depends on the sessions alone.
    ref_ptr<CSelStudy> study = PlacedStudy(L"7.1", {});
    ref_ptr<CSelSeries> series(new CSelSeries);
    study->SeriesAdd(ref_ptr<IRisSeries>(series.get()));
    series->SetStudy(ref_ptr<IRisStudy>(study.get()));
    ref_ptr<IRisImage> image = ImageOf(series.get(), L"7.1.1.1");
    ref_ptr<IRisStudy> plain = PlainStudy(L"7.2");

    // No session on the study and an empty shared client, so both functions end with nothing.
    EXPECT_EQ(GetClient(study.get()).get(), nullptr);
    EXPECT_EQ(GetClientQR(study.get()).get(), nullptr);
    study->qr = studyQr;
    EXPECT_EQ(GetClientQR(image.get()).get(), studyQr.get()) << "the study's query/retrieve session";
    // From here on the study has both sessions, and the next two checks show that the local one is
    // preferred even where a query/retrieve client is asked for.
    study->local = studyLocal;
    EXPECT_EQ(GetClient(series.get()).get(), studyLocal.get());
    EXPECT_EQ(GetClientQR(series.get()).get(), studyLocal.get()) << "the local session comes first";
    series->local = seriesLocal;
    // The series now has a session of its own, and GetClient takes that before the study's.
    // GetClientQR passes the series by and still goes to the study.
    EXPECT_EQ(GetClient(series.get()).get(), seriesLocal.get());
    EXPECT_EQ(GetClientQR(series.get()).get(), studyLocal.get()) << "the query/retrieve client is the study's";
    // The plain image goes straight to its study: the session set on the series between them is
    // not used.
    EXPECT_EQ(GetClient(image.get()).get(), studyLocal.get());
    EXPECT_EQ(GetClient(plain.get()).get(), nullptr);
    EXPECT_EQ(GetClient(nullptr).get(), nullptr);

    // Without Retrieve AE Title the item's own client answers, unasked.
    EXPECT_EQ(GetDICOMClient(image.get(), nullptr).get(), studyLocal.get());
    // With titles and no connection service: the own client only when its
    // title is among them; a local session has none.
    image->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0054), L"PACS1\\PACS2");
    // The backslash separates two titles. Once titles are present, the study's local session is no
    // longer good enough, as it has no title that could match, and the answer is null where it was
    // the local client a moment ago.
    EXPECT_EQ(GetDICOMClient(image.get(), nullptr).get(), nullptr);
    EXPECT_FALSE(IsStudyLocalAvailable(*plain)) << "no service";
}

// A worklist control that answers navigation from fixed items and records
// which way it was asked.
class CSelNavGrid : public CUIQueueGrid {
public:
    // Fills the out parameter in any case and reports by the result whether there is a current
    // item.
    bool GetCurrentSelection(ref_ptr<IRisBase>* item) override {
        *item = current;
        return current.get() != nullptr;
    }
    int GetSelectionCount() override { return count; }
    // The log adds " ?" when it is asked about an item other than the current one. The expected
    // entries do not have that mark, so a wrong starting item fails the comparison even though the
    // answer is fixed.
    bool GetItem(ref_ptr<IRisBase>* out, IRisBase* item, bool next) override {
        asked.push_back(std::string("tree ") + (next ? "next" : "back") + (item == current.get() ? "" : " ?"));
        *out = treeItem;
        return true;
    }
    bool GetSelectedItem(ref_ptr<IRisBase>* out, IRisBase* item, bool next) override {
        asked.push_back(std::string("selected ") + (next ? "next" : "back") + (item == current.get() ? "" : " ?"));
        *out = selectedItem;
        return true;
    }
    // Three different items, so the one returned shows which of the two ways was taken.
    ref_ptr<IRisBase> current, treeItem, selectedItem;
    // Drives the choice: the tests set it to have one, several or no items selected.
    int count = 0;
    std::vector<std::string> asked;
};

// The item after or before the current one: among the selected items when
// several are selected, else in the tree; nothing without an active control.
TEST_F(SelectionUtils, NextViewItemFollowsTheSelectionOrTheTree) {
    ref_ptr<IRisStudy> current = PlainStudy(L"9.1"), tree = PlainStudy(L"9.2"), selected = PlainStudy(L"9.3");
    // Starts out filled, so that the null expected below proves it was cleared and not just left
    // alone.
    ref_ptr<IRisBase> next(current.get());
    CLVListFacade::Config()->SetActive(nullptr);
    GetNextViewItem(&next, true);
    EXPECT_EQ(next.get(), nullptr) << "cleared, and no control to ask";

    ref_ptr<CSelNavGrid> grid(new CSelNavGrid);
    grid->current = current.get();
    grid->treeItem = tree.get();
    grid->selectedItem = selected.get();
    CLVListFacade::Config()->SetActive(grid.get());
    // Counts of 0 and 1 go through the tree, 2 and 5 through the selected items. Both directions
    // occur on each side, so a direction that got lost on one way would show.
    const struct {
        int count;
        bool forward;
        IRisBase* expected;
        const char* asked;
    } cases[] = {
        {1, true, tree.get(), "tree next"},
        {0, false, tree.get(), "tree back"},
        {2, true, selected.get(), "selected next"},
        {5, false, selected.get(), "selected back"},
    };
    for (const auto& c : cases) {
        grid->count = c.count;
        grid->asked.clear();
        // The variable still holds the previous row's answer here; the function must replace it
        // and must not start from it.
        GetNextViewItem(&next, c.forward);
        EXPECT_EQ(next.get(), c.expected) << c.asked;
        // Exactly one question per call: asking both ways and picking one answer afterwards would
        // fail.
        EXPECT_EQ(grid->asked, std::vector<std::string>{c.asked});
    }
    // The facade is shared by the whole process, so the control is taken out before the grid goes
    // out of scope and before another test looks for it. The checks above do not end the test
    // early, so this line is reached.
    CLVListFacade::Config()->SetActive(nullptr);
}

// The connection service lists the origins; the retrieve AE title finds one
// whatever its case, and a DICOM connection opens to the dcmqrscp behind it.
class SelectionDicomClient : public SelectionUtils {
protected:
    void SetUp() override {
        SelectionUtils::SetUp();
#ifndef LV_CN_PEER
        // Leaves SetUp at once, but TearDown still runs. That is why it tests the connection
        // before closing it; the empty process pointers can be reset as they are.
        GTEST_SKIP() << "the connection service double is not built";
#else
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        // The title this side calls with. It is written before any client is opened, because the
        // last check of the test looks for it in the server's log.
        ASSERT_TRUE(dicom.SetTagCString(L"AETitle", L"LUMIVUE"));
        ::mkdir((m_dir / "db").c_str(), 0755);
        // The port goes into the server's configuration and into the origin added below; both have
        // to name the same one, or the title would lead to a node that does not answer.
        m_port = NNetTest::FreePort();
        NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(m_port, m_dir / "db"));
        m_qrscp = std::make_unique<NNetTest::CProcess>(
            std::vector<std::string>{"dcmqrscp", "-v", "-c", m_dir / "qr.cfg"}, m_dir / "qr.log");
        // Starting the process does not mean it is ready, so the test waits until the port accepts
        // connections.
        ASSERT_TRUE(NNetTest::WaitListening(m_port));

        const std::string pipe = "\\\\.\\pipe\\LvSelectionCn" + std::to_string(::getpid()) + "\\Connect";
        m_service = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{LV_CN_PEER, pipe, m_dir / "cn.log"},
                                                         m_dir / "cn.out");
        std::string socket;
        ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(CString::FromUtf8(pipe), &socket));
        // The service runs in another process and creates the socket file in its own time. Opening
        // the connection before the file is there would fail by chance.
        ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
        m_connection = new CSCN_CIClient;
        ASSERT_EQ(m_connection->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), 20000), 1);
        // The first origin points to a free port where nothing listens, so it is known to the
        // service but cannot be opened. The second is the running server.
        AddOrigin(L"1.2.826.0.1.3680043.2.900.1", L"ELSEWHERE", L"127.0.0.1", NNetTest::FreePort());
        AddOrigin(L"1.2.826.0.1.3680043.2.900.2", L"QRSCP", L"localhost", m_port);
#endif
    }
    void TearDown() override {
        // The connection is closed and released while its service still runs; only then are the
        // two processes ended.
        if (m_connection) m_connection->Close();
        m_connection = ref_ptr<CSCN_CIClient>();
        m_service.reset();
        m_qrscp.reset();
        SelectionUtils::TearDown();
    }
    // Sets up an origin through the same call a client would use to change one. A failed assertion
    // ends this helper only, and SetUp goes on with the failure recorded.
    void AddOrigin(const wchar_t* uid, const wchar_t* title, const wchar_t* host, unsigned port) {
        CSCNOrigin origin;
        origin.m_uid = CGUID(uid);
        origin.m_name = CString(L"Origin ") + title;
        origin.m_aeTitle = title;
        origin.m_hostName = host;
        origin.m_port = port;
        ASSERT_TRUE(m_connection->ModifyOrigin(origin));
    }
    // Several titles are given in one string, separated by a backslash as DICOM does for multiple
    // values, and are tried from left to right.
    ref_ptr<IRisStudy> StudyRetrievableFrom(const wchar_t* titles) {
        ref_ptr<IRisStudy> study = PlainStudy(L"8.1");
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0054), CString(titles));
        return study;
    }

    // Declared before the processes, so it is destroyed after them: they write their logs and the
    // server its database in this directory.
    NTest::CTempDir m_dir;
    unsigned m_port = 0;
    std::unique_ptr<NNetTest::CProcess> m_qrscp, m_service;
    ref_ptr<CSCN_CIClient> m_connection;
};

TEST_F(SelectionDicomClient, TheRetrieveTitleFindsItsOriginIgnoringCase) {
    const struct {
        const char* name;
        const wchar_t* titles;
        bool opens;
    } cases[] = {
        {"second title, other case", L"NOWHERE\\qrscp", true},
        {"first title", L"QrScp", true},
        // The listed origin whose node does not answer gives no client, and
        // the next title is tried.
        {"a node that is down, then the archive", L"ELSEWHERE\\QRSCP", true},
        {"only a node that is down", L"ELSEWHERE", false},
        {"no origin of that title", L"QRSCP2", false},
    };
    for (const auto& c : cases) {
        ref_ptr<IRisStudy> study = StudyRetrievableFrom(c.titles);
        ref_ptr<CSDB_QR_Client> client = GetDICOMClient(study.get(), m_connection.get());
        // Fatal on a mismatch, since a null client where one is expected would be used right
        // below.
        ASSERT_EQ(client.get() != nullptr, c.opens) << c.name;
        // The rows that expect no client have nothing more to check.
        if (!client) continue;
        EXPECT_TRUE(client->IsDICOMQuery()) << c.name;
        // The client has the title as the origin lists it, not as the study spells it: for "QrScp"
        // it is still QRSCP.
        EXPECT_EQ(client->GetAETitle(), CString(L"QRSCP")) << c.name;
        // Title and port together show that in the row ELSEWHERE, QRSCP the answer is the second
        // origin and not the one that is down.
        EXPECT_EQ(client->GetPortNumber(), m_port) << c.name;
        // An echo goes over the association itself, so this proves that the server answers and not
        // only that an object was made.
        EXPECT_TRUE(client->Echo()) << c.name;
    }
    // Without Retrieve AE Title the connection service is not asked.
    const auto calls = [&] {
        // Starts at -1, so a call that did not fill it in would be noticed. The test takes it as
        // the service's count of calls; reading it must not raise it, or the comparison for
        // equality below could not hold.
        int count = -1, stored = 0;
        EXPECT_TRUE(m_connection->GetTransmissionStatus(CNSvc_TransmTblType{}, &count, &stored));
        return count;
    };
    const int before = calls();
    ref_ptr<IRisStudy> untitled = PlainStudy(L"8.2");
    // With no titles the function falls back to the item's own client, and this plain study has
    // none, so the result is null for another reason than below.
    EXPECT_EQ(GetDICOMClient(untitled.get(), m_connection.get()).get(), nullptr) << "no client of its own either";
    EXPECT_EQ(calls(), before);
    ref_ptr<IRisStudy> titled = StudyRetrievableFrom(L"NOWHERE");
    EXPECT_EQ(GetDICOMClient(titled.get(), m_connection.get()).get(), nullptr);
    // Only a rise is required, not a number, so the test does not depend on how many calls one
    // lookup takes. It also shows that the count does react, which gives the equality above its
    // worth.
    EXPECT_GT(calls(), before) << "the origins were asked for";
    // The own AE title was the calling title of the associations dcmqrscp accepted.
    EXPECT_TRUE(NTest::WaitUntil([&] {
        // The server writes its log in its own time, so the file is read again until the title
        // turns up or the wait runs out.
        return NTest::ReadFile(m_dir / "qr.log").find("LUMIVUE") != std::string::npos;
    })) << NTest::ReadFile(m_dir / "qr.log");
}

} // namespace
