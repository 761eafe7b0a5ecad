/*
 * Turns two setting texts, which count from 1, into lists of monitor indexes that count from 0.
 * FromGroups may return an empty list; FromIds does so only when the system reports no monitors.
 */
#include "paneforge/framework/deskmonitors.h"

#include "widgetry/monitorsystem.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace NUIDeskMonitors {

std::vector<int> FromGroups(const CCtlMonitorSystem& system, const CString& groups) {
    std::vector<int> monitors;
    const wchar_t* p = groups.GetString();
    while (*p) {
        // Everything but digits separates numbers, so "-2" names group 2. A group named twice adds
        // its monitors twice.
        if (*p < L'0' || *p > L'9') {
            ++p;
            continue;
        }
        // A run too long for a number names no group.
        long long number = 0;
        // The cap keeps the multiplication from overflowing while the whole run is still consumed.
        for (; *p >= L'0' && *p <= L'9'; ++p) number = std::min(number * 10 + (*p - L'0'), 1LL << 40);
        if (number < 1 || number > system.GetMonitorGroupCount()) continue;
        const CCtlMonitorGroup& group = system.GetMonitorGroup(static_cast<int>(number - 1));
        for (int i = 0; i < group.GetMonitorCount(); ++i) monitors.push_back(group.GetIndexFirstMonitor() + i);
    }
    return monitors;
}

std::vector<int> FromIds(const CCtlMonitorSystem& system, const CString& ids) {
    const int lastMonitor = system.GetMonitorCount() - 1;
    std::vector<int> monitors;
    if (lastMonitor < 0) return monitors;
    // As "%d %d" reads them, with numbers out of range held at the int limits.
    long long numbers[2] = {0, 0};
    int count = 0;
    for (const wchar_t* p = ids.GetString(); count < 2; ++count) {
        wchar_t* end = nullptr;
        numbers[count] = std::wcstoll(p, &end, 10);
        // The count ends as the amount of numbers read: "2,3" gives one, since the comma stops the
        // second.
        if (end == p) break;
        p = end;
    }
    // The lower limit is INT_MIN + 1 so that subtracting 1 below cannot overflow.
    const auto a = static_cast<int>(std::clamp<long long>(numbers[0], INT_MIN + 1LL, INT_MAX));
    const auto b = static_cast<int>(std::clamp<long long>(numbers[1], INT_MIN + 1LL, INT_MAX));
    int first = 0, last = lastMonitor;
    if (count >= 1) {
        first = std::min(std::max(a - 1, 0), lastMonitor);
        last = first;
        // With four monitors "2 9" gives 1, 2, 3 and "3 1" gives only 2.
        if (count == 2) last = std::min(std::max(b - 1, first), lastMonitor);
    }
    for (int m = first; m <= last; ++m) monitors.push_back(m);
    return monitors;
}

} // namespace NUIDeskMonitors
