// Test support for bars over three screens: a desktop whose windows are of
// a test's class, and its windows split by monitor group.
#pragma once

#include "desk_fixture.h"

#include "widgetry/monitorsystem.h"

#include <map>
#include <set>
#include <string>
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

// A desktop of TWnd windows over the key's groups, shown.
template <class TWnd>
TWndDeskTop<TWnd>* NewWndDeskTop(const CGKey& key, std::vector<std::string>* trail = nullptr,
                                 std::set<UINT> windowAccepts = {}) {
    auto* desk = new TWndDeskTop<TWnd>;
    desk->trail = trail;
    desk->windowAccepts = std::move(windowAccepts);
    desk->CreatePopup(key, key, key, L"Lumivue", nullptr);
    CUIMonitorMgr::Instance()->UpdateAll(true);
    return desk;
}

// The desktop's windows of the group with two monitors, and of the group
// with one; false unless it has three windows in such two groups.
inline bool SplitByGroup(const CUIDeskTop* desk, std::vector<CUIDeskTopWnd*>* pair, std::vector<CUIDeskTopWnd*>* single) {
    std::map<const CCtlMonitorGroup*, std::vector<CUIDeskTopWnd*>> groups;
    for (int i = 0; i < desk->GetDeskTopWndCount(); ++i)
        groups[CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(desk->GetDeskTopWnd(i))].push_back(
            desk->GetDeskTopWnd(i));
    for (const auto& [group, wnds] : groups) (wnds.size() == 2 ? *pair : *single) = wnds;
    return desk->GetDeskTopWndCount() == 3 && pair->size() == 2 && single->size() == 1;
}

} // namespace NTest
