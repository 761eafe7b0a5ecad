// Notifications: what each configuration of a kind adds to the set that the
// RIS implementations receive.
#include "risfixture.h"

#include "basecraft/guid.h"
#include "modelcore/dicomiod.h"
#include "orderlink/rislistitems.h"
#include "orderlink/risnotify.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

namespace {

using NTest::CRisTest;

constexpr RISRESULT kSent = RisCode(0x7FFF0001u);

class RisNotify : public CRisTest {
protected:
    void SetUp() override {
        CRisTest::SetUp();
        Scripted(L"Listener", L"Listener", {10});
        Assign(L"Notification", {L"Listener"});
        ASSERT_TRUE(Init());
    }
    // The key of a kind with its tag lists; an empty list is not written.
    void Configure(const wchar_t* kind, std::vector<const wchar_t*> worklistTags, std::vector<const wchar_t*> studyTags) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"HIS_RIS\\Functionality\\Notification\\" + CString(kind), true));
        key.DeleteTag(L"WorkListItemTags");
        key.DeleteTag(L"StudyTags");
        RG<CString> list;
        for (const wchar_t* t : worklistTags) list.Add(t);
        if (!worklistTags.empty()) key.SetTagRGCString(L"WorkListItemTags", list);
        list.RemoveAll();
        for (const wchar_t* t : studyTags) list.Add(t);
        if (!studyTags.empty()) key.SetTagRGCString(L"StudyTags", list);
    }
    std::string Sent() { return Manager()->GetDll(0)->Implementation()->Access()->GetErrorText(kSent).ToUtf8(); }

    static std::unique_ptr<CDDicomIOD> Image() {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::CTag(0x0008, 0x0016), CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
        set->InsertValue(NDcm::CTag(0x0008, 0x0018), CGUID(L"1.2.3.4.5"));
        set->InsertValue(NDcm::CTag(0x0008, 0x0020), L"20240102");
        set->InsertValue(NDcm::CTag(0x0010, 0x0010), L"Doe^Jane");
        return CDDicomIOD::CreateInstance(std::move(set), CGUID(L"1.2.840.10008.1.2.1"));
    }
    static ref_ptr<IRisWorkListItem> Item() {
        ref_ptr<CRRisWorkListItem> item(new CRRisWorkListItem);
        item->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0020), L"PID7");
        return item.get();
    }
};

TEST_F(RisNotify, ConfiguredAttributesJoinTheSetAsEachKindAsks) {
    const std::unique_ptr<CDDicomIOD> image = Image();
    ASSERT_TRUE(image);
    const struct {
        const char* name;
        std::vector<const wchar_t*> worklistTags, studyTags;
        bool withObject, withItem, callerDate;
        std::string sent;
        size_t warnings10803, warnings10789;
    } cases[] = {
        {"study date from the object", {}, {L"00080020"}, true, false, false, "20240102|-|-|note", 0, 0},
        {"the caller's value stays", {}, {L"00080020"}, true, false, true, "19990101|-|-|note", 0, 0},
        {"a tag the object lacks is not added", {}, {L"00100020"}, true, false, false, "-|-|-|note", 0, 0},
        {"the item's tag, and an empty one it lacks", {L"00100020", L"00100010"}, {}, false, true, false,
         "-||PID7|note", 0, 0},
        {"no item: warning, study tags still added", {L"00100020"}, {L"0x00100010"}, true, false, false,
         "-|Doe^Jane|-|note", 1, 0},
        {"an entry that is no number is skipped", {}, {L"zz", L" 00100010"}, true, false, false, "-|Doe^Jane|-|note",
         0, 1},
        {"no key: as built", {}, {}, true, false, false, "-|-|-|note", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(L"KEY_IMAGES", c.worklistTags, c.studyTags);
        const size_t before10803 = m_log->Logged(10803).size(), before10789 = m_log->Logged(10789).size();
        NDcm::CSet set;
        if (c.callerDate) set.InsertValue(NDcm::CTag(0x0008, 0x0020), L"19990101");
        CRRisNotify notify(set, RIS_N_KEY_IMAGES, c.withObject ? image.get() : nullptr, c.withItem ? Item() : nullptr);
        notify.AddComment(L"note");
        EXPECT_TRUE(notify.Notify());
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(m_log->Logged(10803).size() - before10803, c.warnings10803);
        EXPECT_EQ(m_log->Logged(10789).size() - before10789, c.warnings10789);
    }
    EXPECT_EQ(m_log->Logged(10801).back(), "Notifying: KEY_IMAGES");
}

TEST_F(RisNotify, ASetAloneCarriesNoCommentAndARefusalIsFalse) {
    NDcm::CSet set;
    CRRisNotify notify(set, RIS_N_PRINT_FAILED, nullptr, nullptr);
    notify.AddComment(L"lost");
    EXPECT_TRUE(notify.Notify());
    EXPECT_EQ(Sent(), "-|-|-|-");

    CGKey key;
    ASSERT_TRUE(key.Open(m_base, L"Implementation\\Listener"));
    key.SetTagDWORD(L"Notify", static_cast<DWORD>(RIS_E_NOT_IMPLEMENTED));
    Manager()->Terminate();
    ASSERT_TRUE(Init());
    EXPECT_FALSE(CRRisNotify(set, RIS_N_PRINT_FAILED, nullptr, nullptr).Notify());
}

} // namespace
