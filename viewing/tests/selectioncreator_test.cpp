// The selection made from bare identifiers: the tree that study, series and
// image UIDs build (a whole study or series standing for its parts), the
// leaves it gives, where each study lies, what a query source is asked and
// when its answer is taken, and the UID entries of an automation request.
#include "basecraft/terminatemgr.h"
#include "common/services/comqueryitem.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/risseries.h"
#include "tagstream/element.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/qrclient.h"
#include "modelcore/dicomiod.h"
#include "modelcore/study.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/selectioncreator.h"
#include "viewing/core/viewload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// As the program does before it exits: the shared local client's session
// closes while the process's threads and their data still live.
class CTerminateAtExit : public ::testing::Environment {
public:
    void TearDown() override { CGTerminateMgr::Terminate(); }
};
::testing::Environment* const g_terminateAtExit = ::testing::AddGlobalTestEnvironment(new CTerminateAtExit);

constexpr NDcm::CTag kPrivateRef{0x3115, 0x1701};
constexpr NDcm::CTag kRetrieveAE{0x0008, 0x0054};

CGUID Uid(const char* tail) { return CGUID(CString::FromUtf8(std::string("1.2.826.0.1.3680043.156.") + tail)); }

// A query source of the test: a DICOM node that is never reached, whose
// queries are kept and answered with as many copies of the answer as asked.
class CQuerySource : public CSDB_QR_Client {
public:
    explicit CQuerySource(int answers) : m_answers(answers) {
        OpenDICOMConnection(L"NOBODY", L"127.0.0.1", 1, L"VIEWER");
    }
    bool Query(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults) override {
        asked.push_back(Describe(query));
        maxAsked = maxResults;
        for (int i = 0; i < m_answers; ++i) {
            auto answer = std::make_unique<NDcm::CSet>();
            answer->InsertValue(NDcm::tagStudyInstanceUID, query.GetUID(NDcm::tagStudyInstanceUID));
            answer->InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
            results->Add(std::move(answer));
        }
        return true;
    }
    // Each element's tag and value, in order.
    static std::string Describe(const NDcm::CSet& set) {
        std::string text;
        for (const NDcm::CElement& element : set) {
            char tag[16];
            std::snprintf(tag, sizeof tag, "%04X,%04X", element.GetGroup(), element.GetElem());
            text += std::string(tag) + "=" + set.GetString(element.GetTag()).ToUtf8() + " ";
        }
        return text;
    }
    std::vector<std::string> asked;
    int maxAsked = -1;

private:
    int m_answers;
};

// The leaves, each as its level and UID tail: "study 1", "series 1.2", "image 1.2.3".
std::vector<std::string> Leaves(const CSelectionCreator& creator) {
    RGR<IRisBase> out;
    creator.Collect(&out);
    std::vector<std::string> leaves;
    const std::string prefix = "1.2.826.0.1.3680043.156.";
    for (const ref_ptr<IRisBase>& item : out) {
        const NDcm::CSet& set = item->GetDcmSet();
        switch (item->GetItemType()) {
        case RIS_ITEM_STUDY: leaves.push_back("study " + set.GetString(NDcm::tagStudyInstanceUID).ToUtf8()); break;
        case RIS_ITEM_SERIES: leaves.push_back("series " + set.GetString(NDcm::tagSeriesInstanceUID).ToUtf8()); break;
        case RIS_ITEM_IMAGE: leaves.push_back("image " + set.GetString(NDcm::tagSOPInstanceUID).ToUtf8()); break;
        default: leaves.push_back("other"); break;
        }
        std::string& last = leaves.back();
        if (const auto at = last.find(prefix); at != std::string::npos) last.erase(at, prefix.size());
    }
    return leaves;
}

TEST(SelectionCreator, IdentifiersBuildATreeWhoseWholeNodesStandForTheirParts) {
    struct SAdd {
        const char* study;
        const char* series; // null: none
        const char* image;  // null: none
    };
    struct SCase {
        const char* what;
        std::vector<SAdd> adds;
        std::vector<std::string> leaves;
    } const cases[] = {
        {"images of two series, in order", {{"1", "1.1", "1.1.1"}, {"1", "1.2", "1.2.1"}, {"1", "1.1", "1.1.2"}},
         {"image 1.1.1", "image 1.1.2", "image 1.2.1"}},
        {"the same image twice", {{"1", "1.1", "1.1.1"}, {"1", "1.1", "1.1.1"}}, {"image 1.1.1"}},
        {"a study alone after its series drops them", {{"1", "1.1", "1.1.1"}, {"1", "1.2", nullptr}, {"1", nullptr, nullptr}},
         {"study 1"}},
        {"nothing goes below a whole study", {{"1", nullptr, nullptr}, {"1", "1.1", "1.1.1"}}, {"study 1"}},
        {"an image of a whole series adds nothing", {{"1", "1.1", nullptr}, {"1", "1.1", "1.1.1"}}, {"series 1.1"}},
        {"a whole series drops its images", {{"1", "1.1", "1.1.1"}, {"1", "1.1", nullptr}, {"1", "1.2", "1.2.1"}},
         {"series 1.1", "image 1.2.1"}},
        {"studies in the order they came", {{"2", nullptr, nullptr}, {"1", "1.1", nullptr}}, {"study 2", "series 1.1"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSelectionCreator creator;
        for (const SAdd& a : c.adds)
            creator.Add(Uid(a.study), a.series ? Uid(a.series) : CGUID(), a.image ? Uid(a.image) : CGUID(), CString(),
                        {});
        EXPECT_EQ(Leaves(creator), c.leaves);
    }

    // A study that is neither whole nor has series gives nothing.
    CSelectionCreator bare;
    bare.FindOrAddStudy(Uid("1"), CString(), {});
    EXPECT_TRUE(Leaves(bare).empty());

    // Every item carries an empty Retrieve AE Title; the study its private reference, empty here.
    CSelectionCreator one;
    one.Add(Uid("1"), Uid("1.1"), Uid("1.1.1"), CString(), {});
    RGR<IRisBase> out;
    one.Collect(&out);
    ASSERT_EQ(out.GetSize(), 1);
    auto* image = dynamic_cast<IRisImage*>(out[0]);
    ASSERT_NE(image, nullptr);
    ref_ptr<IRisSeries> series = image->GetSeries();
    ASSERT_TRUE(series);
    ref_ptr<IRisStudy> study = series->GetStudy();
    ASSERT_TRUE(study);
    for (IRisBase* item : {static_cast<IRisBase*>(image), static_cast<IRisBase*>(series.get()),
                           static_cast<IRisBase*>(study.get())})
        EXPECT_NE(item->GetDcmSet().FindTag(kRetrieveAE), item->GetDcmSet().end());
    EXPECT_NE(study->GetDcmSet().FindTag(kPrivateRef), study->GetDcmSet().end());
    EXPECT_EQ(study->GetDcmSet().GetString(kPrivateRef), CString());
}

TEST(SelectionCreator, AStudyLiesWhereItsReferenceOrClientSaysAndAQuerySourceIsAskedOnce) {
    CSelectionCreator creator;
    ref_ptr<CSDB_QR_Client> store(new CSDB_QR_Client);
    ref_ptr<CQuerySource> once(new CQuerySource(1));
    ref_ptr<CQuerySource> twice(new CQuerySource(2));

    struct SCase {
        const char* what;
        const char* study;
        const wchar_t* privateRef;
        CSDB_QR_Client* client;
        int location;
        const char* patientName; // what the study's data set holds afterwards
    } const cases[] = {
        {"private reference", "", L"PACS-REF-7", store.get(), CSelectionCreator::LocationPacs, ""},
        {"no client", "1", L"", nullptr, CSelectionCreator::LocationNoClient, ""},
        {"the store", "2", L"", store.get(), CSelectionCreator::LocationStore, ""},
        {"a query source answering once", "3", L"", once.get(), CSelectionCreator::LocationQuerySource, "Doe^Jane"},
        {"a query source answering twice", "4", L"", twice.get(), CSelectionCreator::LocationQuerySource, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CGUID uid = *c.study ? Uid(c.study) : CGUID();
        ref_ptr<CSelectionCreator::CStudy> study = creator.FindOrAddStudy(uid, c.privateRef, c.client);
        ASSERT_TRUE(study);
        EXPECT_EQ(study->GetLocation(), c.location);
        EXPECT_TRUE(study->IsLocation(c.location, true));
        EXPECT_FALSE(study->IsLocation(c.location + 1, true));
        EXPECT_EQ(study->GetQRClient().get(), c.client);
        EXPECT_FALSE(study->GetLocalDBClient());
        const NDcm::CSet& set = study->GetDcmSet();
        EXPECT_EQ(set.GetUID(NDcm::tagStudyInstanceUID), uid);
        EXPECT_EQ(set.GetString(kPrivateRef), CString(c.privateRef));
        EXPECT_EQ(set.GetString(NDcm::tagPatientName).ToUtf8(), c.patientName);
        EXPECT_NE(set.FindTag(kRetrieveAE), set.end());
        EXPECT_EQ(creator.FindOrAddStudy(uid, c.privateRef, c.client).get(), study.get()) << "found again";
    }
    EXPECT_EQ(creator.GetStudyCount(), 5);

    // The query: the UID at study level and the keys asked for, empty; one answer at most.
    ASSERT_EQ(once->asked.size(), 1u);
    EXPECT_EQ(once->maxAsked, 1);
    const std::string& query = once->asked[0];
    EXPECT_NE(query.find("0020,000D=1.2.826.0.1.3680043.156.3 "), std::string::npos) << query;
    EXPECT_NE(query.find("0008,0052=STUDY "), std::string::npos) << query;
    for (const char* key : {"0010,0010= ", "0010,0020= ", "0010,0030= ", "0008,0020= ", "0008,0030= ", "0008,0050= ",
                            "0008,0061= ", "0020,0010= ", "0020,1208= ", "0008,0054= "})
        EXPECT_NE(query.find(key), std::string::npos) << key << " in " << query;
    EXPECT_EQ(twice->asked.size(), 1u);

    // The same UID under another private reference is another study.
    ref_ptr<CSelectionCreator::CStudy> other = creator.FindOrAddStudy(CGUID(), L"PACS-REF-8", {});
    EXPECT_NE(other.get(), creator.FindStudy(CGUID(), L"PACS-REF-7").get());
    EXPECT_EQ(creator.GetStudyCount(), 6);
}

// A query source that matches a list of study UIDs: a UID whose tail ends
// in "1" has one study, "2" two, any other none.
class CListQuerySource : public CSDB_QR_Client {
public:
    CListQuerySource() { OpenDICOMConnection(L"NOBODY", L"127.0.0.1", 1, L"VIEWER"); }
    bool Query(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults) override {
        ++queries;
        maxAsked = std::max(maxAsked, maxResults);
        std::string list = query.GetString(NDcm::tagStudyInstanceUID).ToUtf8() + "\\";
        for (std::size_t at = 0, end; (end = list.find('\\', at)) != std::string::npos; at = end + 1) {
            const std::string uid = list.substr(at, end - at);
            ++uidsAsked;
            const int copies = uid.back() == '1' ? 1 : uid.back() == '2' ? 2 : 0;
            for (int i = 0; i < copies; ++i) {
                auto answer = std::make_unique<NDcm::CSet>();
                answer->InsertValue(NDcm::tagStudyInstanceUID, CGUID(CString::FromUtf8(uid)));
                answer->InsertValue(NDcm::tagPatientName, CString::FromUtf8("P" + uid.substr(uid.rfind('.') + 1)));
                results->Add(std::move(answer));
            }
        }
        return true;
    }
    int queries = 0, uidsAsked = 0, maxAsked = 0;
};

TEST(SelectionCreator, TheStudiesOfAnAutomationRequestAreAskedForInBatchesAndEachTakesItsOwnAnswer) {
    // Several thousand entries, their studies named again by later entries:
    // the query source hears a few lists of UIDs, not one query per study.
    constexpr int kStudies = 1201;
    ref_ptr<CListQuerySource> source(new CListQuerySource);
    RGQ<CComQueryItem> items;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kStudies; ++i) {
            const std::string study = "1.2.826.0.1.3680043.156.7." + std::to_string(i);
            auto item = std::make_unique<CComQueryItem>();
            const std::string entry = round == 0 ? study : study + ";" + study + ".1;" + study + ".1." +
                                                               std::to_string(round);
            ASSERT_TRUE(item->Init(CString::FromUtf8(entry))) << entry;
            items.Add(std::move(item));
        }
    CSelectionCreator creator;
    creator.AddItems(items, ref_ptr<CSDB_QR_Client>(source.get()));
    EXPECT_EQ(creator.GetStudyCount(), kStudies);
    const int batches = (kStudies + CSelectionCreator::kQueryBatch - 1) / CSelectionCreator::kQueryBatch;
    EXPECT_EQ(source->queries, batches);
    EXPECT_EQ(source->uidsAsked, kStudies) << "each study once";
    EXPECT_LE(source->maxAsked, 2 * CSelectionCreator::kQueryBatch);
    struct SCase {
        int study;
        const char* patientName;
    } const cases[] = {{1, "P1"}, {2, ""}, {3, ""}, {11, "P11"}, {1191, "P1191"}, {1200, ""}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.study);
        const std::string tail = "7." + std::to_string(c.study);
        ref_ptr<CSelectionCreator::CStudy> study = creator.FindStudy(Uid(tail.c_str()), CString());
        ASSERT_TRUE(study);
        EXPECT_EQ(study->GetLocation(), CSelectionCreator::LocationQuerySource);
        const NDcm::CSet& set = study->GetDcmSet();
        EXPECT_EQ(set.GetUID(NDcm::tagStudyInstanceUID), Uid(tail.c_str()));
        EXPECT_EQ(set.GetString(NDcm::tagPatientName).ToUtf8(), c.patientName);
        EXPECT_NE(set.FindTag(kRetrieveAE), set.end());
        EXPECT_NE(set.FindTag(kPrivateRef), set.end());
        EXPECT_TRUE(study->IsComplete()) << "the whole study was asked for first";
    }
}

TEST(SelectionCreator, AutomationEntriesAreUidsOrPrivateReferencesByTheirFirstCharacter) {
    RGQ<CComQueryItem> items;
    for (const char* entry : {"1.2.826.0.1.3680043.156.1;1.2.826.0.1.3680043.156.1.1",
                              "ABC-17", "1.2.826.0.1.3680043.156.2"}) {
        auto item = std::make_unique<CComQueryItem>();
        ASSERT_TRUE(item->Init(CString::FromUtf8(entry))) << entry << ": " << item->GetError().ToUtf8();
        items.Add(std::move(item));
    }
    CSelectionCreator creator;
    creator.AddItems(items, nullptr);
    EXPECT_EQ(Leaves(creator), (std::vector<std::string>{"series 1.1", "study ", "study 2"}));
    ref_ptr<CSelectionCreator::CStudy> reference = creator.FindStudy(CGUID(), L"ABC-17");
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetLocation(), CSelectionCreator::LocationPacs);
    EXPECT_FALSE(reference->GetQRClient());
    ref_ptr<CSelectionCreator::CStudy> byUid = creator.FindStudy(Uid("2"), CString());
    ASSERT_TRUE(byUid);
    EXPECT_NE(byUid->GetLocation(), CSelectionCreator::LocationPacs);
}

// A non-image object of the own study (a presentation state, or a key-image
// note), with the sequences given as (study UID or "" for none, series UIDs
// each with image UIDs; "-" for a series item without images).
struct SRefs {
    const char* study;
    std::vector<std::pair<const char*, std::vector<const char*>>> series;
    bool noSeriesSequence = false;
};

std::unique_ptr<NDcm::CSequence> SeriesSequence(const SRefs& refs) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (const auto& [series, images] : refs.series) {
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::tagSeriesInstanceUID, Uid(series));
        if (!(images.size() == 1 && std::string(images[0]) == "-")) {
            auto imageSequence = std::make_unique<NDcm::CSequence>();
            for (const char* image : images) {
                auto imageItem = std::make_unique<NDcm::CSet>();
                imageItem->InsertValue(NDcm::CTag(0x0008, 0x1155), Uid(image));
                imageSequence->InsertSet(imageSequence->GetSize(), std::move(imageItem));
            }
            item->InsertValue(NDcm::CTag(0x0008, 0x1140), std::move(imageSequence));
        }
        sequence->InsertSet(sequence->GetSize(), std::move(item));
    }
    return sequence;
}

TEST(SelectionCreator, ReferencesOfAStudyWithoutImagesAreCollectedForASecondPass) {
    constexpr NDcm::CTag kEvidence{0x0040, 0xA375}, kIdentical{0x0040, 0xA525}, kRefSeries{0x0008, 0x1115};
    struct SCase {
        const char* what;
        const char* sopClass;
        NDcm::CTag sequence; // the study-level sequence, or the object's own series (kRefSeries)
        std::vector<SRefs> refs;
        std::vector<std::string> leaves;
    } const cases[] = {
        {"evidence naming a prior study whole", "1.2.840.10008.5.1.4.1.1.11.1", kEvidence, {{"2", {}, true}},
         {"study 2"}},
        {"evidence without a valid study UID: the own study", "1.2.840.10008.5.1.4.1.1.11.1", kEvidence,
         {{"", {}, true}}, {"study 1"}},
        {"evidence naming images of a prior", "1.2.840.10008.5.1.4.1.1.11.1", kEvidence,
         {{"2", {{"2.1", {"2.1.1", "2.1.2"}}, {"2.2", {"-"}}}}}, {"image 2.1.1", "image 2.1.2", "series 2.2"}},
        {"identical documents first, then the evidence", "1.2.840.10008.5.1.4.1.1.11.1", kIdentical,
         {{"3", {}, true}}, {"study 3"}},
        {"the object's own series: the own study", "1.2.840.10008.5.1.4.1.1.11.1", kRefSeries,
         {{"", {{"1.5", {"1.5.1"}}}}}, {"image 1.5.1"}},
        {"a study of key-image notes is entered whole", "1.2.840.10008.5.1.4.1.1.88.59", kEvidence,
         {{"2", {}, true}}, {"study 1"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::CTag(0x0008, 0x0016), CString::FromUtf8(c.sopClass));
        set->InsertValue(NDcm::tagSOPInstanceUID, Uid("1.9.1"));
        set->InsertValue(NDcm::tagStudyInstanceUID, Uid("1"));
        set->InsertValue(NDcm::tagSeriesInstanceUID, Uid("1.9"));
        if (c.sequence == kRefSeries) {
            set->InsertValue(kRefSeries, SeriesSequence(c.refs[0]));
        } else {
            auto studies = std::make_unique<NDcm::CSequence>();
            for (const SRefs& ref : c.refs) {
                auto item = std::make_unique<NDcm::CSet>();
                if (*ref.study) item->InsertValue(NDcm::tagStudyInstanceUID, Uid(ref.study));
                if (!ref.noSeriesSequence) item->InsertValue(kRefSeries, SeriesSequence(ref));
                studies->InsertSet(studies->GetSize(), std::move(item));
            }
            set->InsertValue(c.sequence, std::move(studies));
        }
        std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(std::move(set), CGUID());
        ASSERT_TRUE(object);
        CDStudy study;
        study.SetInstanceUID(Uid("1"));
        ASSERT_TRUE(study.AddIOD(std::move(object)));
        ASSERT_EQ(study.GetSeriesCount(), 0);
        CSelectionCreator creator;
        NViewLoad::CollectReferences(&creator, &study);
        EXPECT_EQ(Leaves(creator), c.leaves);
    }
}

} // namespace
