// The priors of internal worklist rows against the database service in a
// process of its own: they arrive when a row's studies are queried, change
// events of prior sources reach only rows already queried, and with
// "AllowAsPrior" off a study that becomes active leaves every row's priors.
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/listtags.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/worklist.h"
#include "tasklane/lists/worklistitem.h"
#include "tasklane/sources/source.h"
#include "tasklane/tests/listservice.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace NSourceTest;

const std::string kPriorA = "1.2.826.0.1.3680043.2.114.200", kPriorB = "1.2.826.0.1.3680043.2.114.201",
                  kPriorC = "1.2.826.0.1.3680043.2.114.202", kPriorF = "1.2.826.0.1.3680043.2.114.203",
                  kPriorG = "1.2.826.0.1.3680043.2.114.204";

class PriorsTest : public CListServiceTest {
protected:
    // A study's change event as the client of that source hands it on.
    static std::unique_ptr<NDcm::CSet> Event(const ref_ptr<CDBClient>& client, const std::string& uid,
                                             const char* patient, const std::string& date) {
        auto owned = std::make_unique<NDcm::CSet>();
        NDcm::CSet& event = *owned;
        event.InsertValue(NListTags::kLevel, L"STUDY");
        event.InsertValue(NListTags::kAction, L"ADD");
        NListTags::PutPrivate(&event, NListTags::kClientUid, client->GetUID().ToString(), NDcm::EVR_UI);
        event.InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(uid));
        event.InsertValue(NDcm::tagPatientID, CString::FromUtf8(patient));
        event.InsertValue(NDcm::tagPatientName, L"Doe^John");
        event.InsertValue(NDcm::tagStudyDate, CString::FromUtf8(date));
        return owned;
    }
    // Each study of a row by the last part of its UID: "a" active, "p" prior.
    static std::map<std::string, char> Studies(const ref_ptr<IRisWorkListItem>& row) {
        std::map<std::string, char> studies;
        auto* own = dynamic_cast<CWorklistItem*>(row.get());
        for (int i = 0; i < own->StudyCount(); ++i) {
            const NDcm::CSet& set = own->StudyGetAt(i)->GetDcmSet();
            const std::string uid = set.GetString(NDcm::tagStudyInstanceUID).ToUtf8();
            studies[uid.substr(uid.rfind('.') + 1)] = NListTags::IsPriorStudy(set) ? 'p' : 'a';
        }
        return studies;
    }
    static ref_ptr<IRisWorkListItem> Row(CWorklist& list, const std::string& uid) {
        for (int i = 0; i < list.GetSize(); ++i)
            if (list.GetAt(i)->GetDcmSet().GetString(NDcm::tagStudyInstanceUID).ToUtf8() == uid) return list.GetAt(i);
        return {};
    }
};

TEST_F(PriorsTest, PriorsArriveForQueriedRowsAndLeaveWhenTheirStudyBecomesActive) {
    const std::string today = Today();
    ASSERT_TRUE(Store({kPriorA, "ID-1", "Doe^John", today, "080000", "CT", "a"}));
    ASSERT_TRUE(Store({kPriorB, "ID-2", "Roe^Jane", today, "090000", "MR", "b"}));
    ASSERT_TRUE(Store({kPriorC, "ID-1", "Doe^John", "20200101", "100000", "CR", "c"}));
    // Every study a row of its own; priors by the row's Patient ID and name.
    ref_ptr<CMetaListItemLVWL> definition(new CMetaListItemLVWL());
    RGQ<CSource> local;
    local.Add(std::make_unique<CSource>());
    definition->SetSourceActive(local);
    definition->SetSourcePrior(local);
    definition->QueryActive().InsertValue(NDcm::tagStudyDate, L"%TODAY%-%TODAY+1%");
    definition->Collapse().RemoveAll();
    ASSERT_FALSE(definition->GetAllowAsPrior());
    ref_ptr<CWorklist> list(new CWorklist(*definition));
    ASSERT_TRUE(list->Connect(true));
    ASSERT_TRUE(list->DoQuery(NDcm::CSet(), nullptr));
    ASSERT_EQ(list->GetSize(), 2);
    const ref_ptr<IRisWorkListItem> a = Row(*list, kPriorA), b = Row(*list, kPriorB);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->StudyGetSize(), -1);

    // The active study is no prior of its own row.
    EXPECT_EQ(dynamic_cast<IQueryStudy*>(a.get())->QueryStudy(RG<unsigned long>()), RIS_S_FOUND);
    EXPECT_EQ(Studies(a), (std::map<std::string, char>{{"200", 'a'}, {"202", 'p'}}));
    EXPECT_EQ(a->StudyGetSize(), 2);

    // A new study of a prior source joins the queried row only.
    const ref_ptr<CDBClient> prior = list->GetDBClientPriors(), active = list->GetDBClientActive();
    ASSERT_TRUE(prior && active);
    RGR<IRisBase> items, changed;
    EXPECT_TRUE(list->DoUpdate(*Event(prior, kPriorG, "ID-1", "20180101"), &items, &changed));
    EXPECT_TRUE(list->DoUpdate(*Event(prior, kPriorF, "ID-2", "20180101"), &items, &changed));
    EXPECT_EQ(Studies(a), (std::map<std::string, char>{{"200", 'a'}, {"202", 'p'}, {"204", 'p'}}));
    EXPECT_EQ(Studies(b), (std::map<std::string, char>{{"201", 'a'}}));
    EXPECT_EQ(b->StudyGetSize(), -1);
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(items[0], a.get());

    // The old study becomes active: a row of its own, and no row's prior.
    items.RemoveAll();
    EXPECT_TRUE(list->DoUpdate(*Event(active, kPriorC, "ID-1", today), &items, &changed));
    ASSERT_TRUE(Row(*list, kPriorC));
    EXPECT_EQ(Studies(a), (std::map<std::string, char>{{"200", 'a'}, {"204", 'p'}}));
    ASSERT_EQ(changed.GetSize(), 1);
    EXPECT_EQ(changed[0]->GetDcmSet().GetString(NDcm::tagStudyInstanceUID).ToUtf8(), kPriorC);
}

} // namespace
