// Common's start registers the auto-route trigger of the input folder as
// its last step, once however often it starts.
#include "common/services/autoroute.h"
#include "common/services/commonentry.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"

#include "entry_fixture.h"
#include "hostdouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Returns a copy of the trigger list, which belongs to the process and outlives a single test, so
// tests count entries against an earlier reading.
std::vector<EForwardiaTriggers> AeRegistered() {
    RG<EForwardiaTriggers> triggers;
    NLVAutoRoute::GetRegisteredTriggers(&triggers);
    return triggers.Vector();
}

class AutoRouteEntry : public NTest::CCommonEntryTest {
protected:
    // Both globals are process-wide, while the host double is a local of the test body and already
    // gone here.
    void TearDown() override {
        CSystemInfo::Init(nullptr);
        g_pEventDispatcher = nullptr;
        CCommonEntryTest::TearDown();
    }
    // Without zoom the preset loader reports failure and the other process services stay as they
    // are, so exactly one step of the start fails.
    static NLVCommonEntry::SStartServices AeServices(bool zoom) {
        NLVCommonEntry::SStartServices services = NLVCommonEntry::ProcessServices();
        if (!zoom) services.loadZoomPresets = [](const CGKey&) { return false; };
        return services;
    }
};

TEST_F(AutoRouteEntry, AStartThatGetsThroughRegistersTheInputFolderTriggerOnce) {
    // Unless an earlier test of this process registered it already.
    const auto before = std::ranges::count(AeRegistered(), eForwardiaInputFolder);
    NTest::CHostDouble host;
    // The failed preset load makes Start return 0 before it reaches the registration, so the count
    // stays as it was.
    EXPECT_EQ(NLVCommonEntry::Start(0, host.Host(), nullptr, AeServices(false)), 0);
    EXPECT_EQ(std::ranges::count(AeRegistered(), eForwardiaInputFolder), before);
    CSystemInfo::Init(nullptr);
    g_pEventDispatcher = nullptr;

    // Each round has a fresh store and host but the same process-wide trigger list. A count of 1
    // after the second round shows that a repeated registration adds no duplicate.
    for (int start = 0; start < 2; ++start) {
        FreshStore();
        NTest::CHostDouble again;
        EXPECT_EQ(NLVCommonEntry::Start(0, again.Host(), nullptr, AeServices(true)), 1);
        EXPECT_EQ(std::ranges::count(AeRegistered(), eForwardiaInputFolder), 1);
        CSystemInfo::Init(nullptr);
        g_pEventDispatcher = nullptr;
    }
}

} // namespace
