// Test support for bars over three screens: a desktop whose windows are of
// a test's class, and its windows split by monitor group.
#pragma once

#include "desk_fixture.h"

#include "widgetry/monitorsystem.h"

#include <map>
#include <vector>

namespace NTest {

template <class TWnd>
class TWndDeskTop : public CTestDeskTop {
public:
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new TWnd;
        wnd->trail = trail;
        wnd->accepts = windowAccepts;
        if (!wnd->Create(this, monitorWnd)) {
            if (wnd->GetSafeHwnd())
                wnd->DestroyWindow();
            else
                delete wnd;
            return nullptr;
        }
        return wnd;
    }
};

// The desktop's windows of the group with two monitors, and of the group with one.
inline void SplitByGroup(const CUIDeskTop* desk, std::vector<CUIDeskTopWnd*>* pair, std::vector<CUIDeskTopWnd*>* single) {
    std::map<const CCtlMonitorGroup*, std::vector<CUIDeskTopWnd*>> groups;
    for (int i = 0; i < desk->GetDeskTopWndCount(); ++i)
        groups[CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(desk->GetDeskTopWnd(i))].push_back(
            desk->GetDeskTopWnd(i));
    for (const auto& [group, wnds] : groups) (wnds.size() == 2 ? *pair : *single) = wnds;
}

} // namespace NTest
