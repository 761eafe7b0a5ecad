// Date and time exchanged between a data set and one date-time variable.
#include "platform/oledatetime.h"
#include "tagstream/dcmdx.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

namespace {

COleDateTime Invalid() {
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
}

TEST(DcmDX, ADateAndATimeMakeOneMoment) {
    NDcm::CSet set;
    COleDateTime stored(2024, 2, 29, 10, 20, 30);
    NDcm::CDcmDX store(&set, false);
    store.Transfer(NDcm::tagStudyDate, NDcm::tagStudyTime, &stored);
    EXPECT_TRUE(store.IsValid());
    EXPECT_EQ(set.GetString(NDcm::tagStudyDate), L"20240229");
    EXPECT_EQ(set.GetString(NDcm::tagStudyTime), L"102030");

    const struct {
        const wchar_t* date;
        const wchar_t* time;
        bool valid;
        COleDateTime expected;
    } cases[] = {
        {L"20240229", L"102030", true, COleDateTime(2024, 2, 29, 10, 20, 30)},
        // A missing part counts as the zero of its scale, and the exchange fails.
        {L"20240229", nullptr, false, COleDateTime(2024, 2, 29, 0, 0, 0)},
        {nullptr, L"102030", false, COleDateTime(1899, 12, 30, 10, 20, 30)},
        // A day that does not exist makes no moment at all.
        {L"20230229", L"102030", false, Invalid()},
    };
    for (const auto& c : cases) {
        NDcm::CSet in;
        if (c.date) in.InsertValue(NDcm::tagStudyDate, CString(c.date));
        if (c.time) in.InsertValue(NDcm::tagStudyTime, CString(c.time));
        COleDateTime loaded;
        NDcm::CDcmDX load(&in, true);
        load.Transfer(NDcm::tagStudyDate, NDcm::tagStudyTime, &loaded);
        EXPECT_EQ(load.IsValid(), c.valid) << CString(c.date ? c.date : L"-").ToUtf8();
        EXPECT_EQ(loaded, c.expected) << CString(c.date ? c.date : L"-").ToUtf8();
    }

    // An invalid moment has no day to write: nothing is stored.
    NDcm::CSet untouched;
    COleDateTime invalid = Invalid();
    NDcm::CDcmDX refuse(&untouched, false);
    refuse.Transfer(NDcm::tagStudyDate, NDcm::tagStudyTime, &invalid);
    EXPECT_FALSE(refuse.IsValid());
    EXPECT_TRUE(untouched.IsEmpty());
}

} // namespace
