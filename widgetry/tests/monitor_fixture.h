// Test support for the monitor system: a private registry, screens given
// by the test, and a fresh system for each case.
#pragma once

#include "widgetry/monitorsystem.h"

#include "registry_fixture.h"

#include <memory>
#include <vector>

namespace NTest {

class CFixedMonitors : public IMonitorProvider {
public:
    explicit CFixedMonitors(std::vector<NUi::CScreenMode> screens) : m_screens(std::move(screens)) {}
    std::vector<NUi::CScreenMode> GetMonitors() override { return m_screens; }

private:
    std::vector<NUi::CScreenMode> m_screens;
};

class CMonitorTest : public CRegistryTest {
protected:
    void TearDown() override {
        Reset();
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        CRegistryTest::TearDown();
    }
    // The screens of the next system; the present one goes.
    static void UseScreens(const std::vector<CRect>& screens, int bitsPerPixel = 32) {
        std::vector<NUi::CScreenMode> modes;
        for (const CRect& r : screens) modes.push_back({r, r, bitsPerPixel, 60});
        UseScreenModes(std::move(modes));
    }
    static void UseScreenModes(std::vector<NUi::CScreenMode> modes) {
        CCtlMonitorSystem::SetMonitorProvider(std::make_shared<CFixedMonitors>(std::move(modes)));
        Reset();
    }
    // (Reaching the system builds it first: with the screens of the test, so
    // that what it writes is what the next one would write.)
    static void Reset() {
        try {
            CCtlMonitorSystem::Instance()->Terminate();
        } catch (const CCtlMonitorException&) {}
    }
    // A key below the library key's "Monitors".
    static CGKey MonitorsKey(const CString& sub = CString()) {
        CGKey key;
        EXPECT_TRUE(key.OpenVestral(sub.IsEmpty() ? CString(L"Monitors") : CString(L"Monitors\\") + sub, true));
        return key;
    }
};

} // namespace NTest
