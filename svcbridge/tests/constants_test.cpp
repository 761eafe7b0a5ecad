// The service layer's fixed values: time-outs, the send-job limit, the
// product text, the computer name, and the query-key tag lists.
#include "basecraft/userinfo.h"
#include "fieldkit/dcmtags.h"
#include "fieldkit/dcmtags_dir.h"
#include "fieldkit/dcmtags_private.h"
#include "svcbridge/constants.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// The included list is a series of LV_TAG entries. The macro reduces each to its second argument,
// so the array holds just the tag values, and it must be defined before the include.
const unsigned int kListedTags[] = {
#define LV_TAG(section, name) name,
#include "fieldkit/dcmtags_list.inc"
#undef LV_TAG
};

// Collects the values before the first one that is 0xFFFEFFFF or above. The list carries no
// length, so without such a value at its end the loop would run on past it.
std::vector<unsigned int> UpToTheSentinel(const NDcm::CTag* tags) {
    std::vector<unsigned int> values;
    for (; *tags < 0xFFFEFFFFu; ++tags) values.push_back(*tags);
    return values;
}

TEST(ServiceConstants, TimeOutsAndLimits) {
    using namespace NSvcBridge;
    EXPECT_EQ(kMaxSendJobImages, 992);
    EXPECT_EQ(kListenerLockTimeout.GetValue(), 5000);
    EXPECT_EQ(kListenerStopTimeout.GetValue(), 50000);
    EXPECT_EQ(kListenerPause.GetValue(), 15000);
    EXPECT_EQ(kSessionStopTimeout.GetValue(), 10000);
    EXPECT_EQ(kShortRequestTimeout.GetValue(), 500);
    // A finite limit is checked apart from its number, since an infinite tick would make a wait
    // endless.
    for (COstrelTick t :
         {kListenerLockTimeout, kListenerStopTimeout, kListenerPause, kSessionStopTimeout, kShortRequestTimeout})
        EXPECT_FALSE(t.IsInfinite());
    EXPECT_STREQ(kProductText, L"Solvane Velquor");
}

TEST(ServiceConstants, ComputerNameInLowerCase) {
    CString expected = NGUserInfo::GetComputerNameW();
    expected.MakeLower();
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(NSvcBridge::GetLocalComputerName(), expected);
    // Asked a second time, the function must give the same name again.
    EXPECT_EQ(NSvcBridge::GetLocalComputerName(), expected);
}

TEST(ServiceConstants, QueryKeyLists) {
    const std::vector<unsigned int> queryKeys{
        0x00080018, 0x00080020, 0x00080030, 0x00080050, 0x00080052, 0x00080054, 0x00080056, 0x00080060,
        0x00080061, 0x00080080, 0x00080090, 0x00081010, 0x00081030, 0x0008103E, 0x00081040, 0x00081050,
        0x00081060, 0x00100010, 0x00100020, 0x00100030, 0x00100040, 0x00101000, 0x00180015, 0x00181030,
        0x0020000D, 0x0020000E, 0x00200010, 0x00200011, 0x00200013, 0x00201206, 0x00201208, 0x00201209,
        0x00280010, 0x00280011, 0x0032000A, 0x00321030, 0x31091001, 0x31091002, 0x31091003, 0x31091008,
        0x31091009, 0x3109100A, 0x3109100B, 0x31091034, 0x31091035, 0x310910EF, 0x311100FF, 0x311111FF,
    };
    EXPECT_EQ(UpToTheSentinel(NSvcBridge::kQueryKeyTags), queryKeys);
    // UpToTheSentinel stops at any value from 0xFFFEFFFF up, so the exact end mark is checked
    // here. The expected list has 48 tags, which puts the mark at index 48.
    EXPECT_EQ(NSvcBridge::kQueryKeyTags[queryKeys.size()], 0xFFFEFFFFu);
    const std::vector<unsigned int> sqlKeys{0x00080001, 0x00080005, 0x00080060, 0x0020000D, 0x31091001, 0x31091003};
    EXPECT_EQ(UpToTheSentinel(NSvcBridge::kSqlQueryKeyTags), sqlKeys);

    // All of them are named in the shared list, but for the query code's own (3111,00FF).
    const std::set<unsigned int> listed(std::begin(kListedTags), std::end(kListedTags));
    // A set counts a value as 0 or 1, so this expects one tag to be absent and the other 47 to be
    // present. A tag added to the query list alone fails here.
    for (unsigned int tag : queryKeys) EXPECT_EQ(listed.count(tag), tag == 0x311100FF ? 0u : 1u) << std::hex << tag;
}

} // namespace
