#include "widgetry/monitorsystem.h"

#include "basecraft/eventlog.h"
#include "platform/ui/backend.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"
#include "platform/wintime.h"

#include <mutex>
#include <set>
#include <sstream>

namespace {

using NGEventLog::CMessage;

constexpr int kProbe = 50; // how far beyond a monitor's edge its neighbour is looked for
const wchar_t* const kInvalid = L"Invalid monitor configuration";

// The window layer's screens; one screen of the layer's default size without a backend.
class CLayerMonitors : public IMonitorProvider {
public:
    std::vector<NUi::CScreenMode> GetMonitors() override {
        if (NUi::IUiBackend* backend = NUi::GetBackend()) return backend->GetScreenModes();
        const CRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return {{screen, screen}};
    }
};

struct CSingleton {
    std::mutex lock; // the system's creation
    std::unique_ptr<CCtlMonitorSystem> system;
    std::mutex settingsLock; // the provider and the clock, also asked while the system is made
    std::shared_ptr<IMonitorProvider> provider;
    std::function<COleDateTime()> clock;
};

COleDateTime LocalNow() {
    SYSTEMTIME local;
    NPlat::GetLocalTime(&local);
    return COleDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

CSingleton& Singleton() {
    static CSingleton singleton;
    return singleton;
}

// Physical monitors are known by their place in the enumeration.
HMONITOR HandleOf(std::size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }
std::size_t Index(HMONITOR handle) { return reinterpret_cast<std::size_t>(handle) - 1; }

CString RectText(const CRect& r) {
    CString text;
    text.Format(L"(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

// Rows then columns; a number that cannot be read counts as 0.
void ReadLayout(const CString& text, int* rows, int* columns) {
    std::wistringstream in(text.Str());
    int r = 0, c = 0;
    if (!(in >> r)) r = 0;
    if (!(in >> c)) c = 0;
    *rows = r;
    *columns = c;
}

CString Numbered(const wchar_t* tag, int number) {
    CString name;
    name.Format(L"%ls%d", tag, number);
    return name;
}

} // namespace

// ---- CCtlMonitor -----------------------------------------------------------

CCtlMonitor::CCtlMonitor(CCtlMonitorSystem* system, HMONITOR handle, int adapter, int number)
    : m_handle(handle), m_adapter(adapter), m_number(number), m_system(system) {}

bool CCtlMonitor::IsColor() const { return m_group->IsColor(); }
bool CCtlMonitor::IsPortrait() const { return m_group->IsPortrait(); }
unsigned long CCtlMonitor::GetRescaleFactor() const { return m_group->GetRescaleFactor(); }
CFont* CCtlMonitor::GetFont(CDC* dc) const { return m_group->GetFont(dc); }

void CCtlMonitor::Init() { m_digo = std::make_unique<CCtlDigo>(); }

HMONITOR CCtlMonitor::GetAdapter() const { return m_system->GetAdapter(m_adapter); }

CRect CCtlMonitor::GetWorkArea() const {
    CRect area;
    area.IntersectRect(m_rect, m_system->GetAdapterWorkArea(m_adapter));
    return area;
}

int CCtlMonitor::GetPixelDepth() {
    if (!m_depth) m_depth = m_system->GetAdapterMode(m_adapter).bitsPerPixel;
    return m_depth;
}

bool CCtlMonitor::CreateDCW(CDC* dc) const { return m_system->CreateMonitorDC(dc, m_adapter); }

void CCtlMonitor::RealizePaletteForeground() {
    if (!m_digo) return;
    CDC dc;
    CPalette* old = dc.SelectPalette(m_digo->GetPalette(), FALSE);
    dc.RealizePalette();
    dc.SelectPalette(old, TRUE);
}

void CCtlMonitor::RealizePaletteBackground() {
    if (!m_digo) return;
    CDC dc;
    CPalette* old = m_digo->SelectPalette(&dc);
    dc.RealizePalette();
    dc.SelectPalette(old, TRUE);
}

bool CCtlMonitor::GetMonitorPalette(LOGPALETTE* palette) {
    palette->palVersion = 0x300;
    palette->palNumEntries = 256;
    if (GetPixelDepth() != 8) return false;
    // No display of ours runs with a hardware palette.
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 13220, CMessage(L"Detecting monitor palette failed"));
    return false;
}

bool CCtlMonitor::GetPixelSpacing(double* x, double* y) {
    CGKey key;
    double sx = 0, sy = 0;
    bool stored = false;
    if (m_system->OpenSettingsKey(&key, m_adapter, false)) {
        const CString text = key.GetTagCString(Numbered(MONITOR_ID_TAG, m_number).Str().c_str(), L"0.0 0.0");
        std::wistringstream in(text.Str());
        stored = (in >> sx >> sy) && sx > 0 && sy > 0;
    }
    if (!stored) {
        // Uncalibrated: the screen's own physical size, where it tells one.
        const NUi::CScreenMode& mode = m_system->GetAdapterMode(m_adapter);
        if (mode.physicalMm.cx > 0 && mode.physicalMm.cy > 0 && mode.rect.Width() > 0 && mode.rect.Height() > 0) {
            *x = static_cast<double>(mode.physicalMm.cx) / mode.rect.Width();
            *y = static_cast<double>(mode.physicalMm.cy) / mode.rect.Height();
        }
        return false;
    }
    *x = sx;
    *y = sy;
    if (IsCalibrated()) return true;
    static std::once_flag logged;
    std::call_once(logged, [] {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12844, CMessage(L"monitor calibration has expired"));
    });
    return false;
}

bool CCtlMonitor::SetPixelSpacing(double x, double y) {
    CGKey key;
    if (!m_system->OpenSettingsKey(&key, m_adapter, true)) return false;
    CString text;
    text.Format(L"%lg %lg", x, y);
    return key.SetTagCString(Numbered(MONITOR_ID_TAG, m_number).Str().c_str(), text);
}

bool CCtlMonitor::SetCalibrationTime(const COleDateTime& time) {
    CGKey key;
    if (!m_system->OpenSettingsKey(&key, m_adapter, true)) return false;
    return key.SetTagDouble(TIME_CALIBRATION_TAG, time.m_dt);
}

bool CCtlMonitor::IsCalibrated() {
    CGKey key;
    if (!m_system->OpenSettingsKey(&key, m_adapter, false)) return false;
    const COleDateTime time(key.GetTagDouble(TIME_CALIBRATION_TAG, TIME_CALIBRATION_DEFAULT));
    const int days = const_cast<CGKey&>(m_system->GetMonitorsKey())
                         .GetTagInt(CALIBRATION_EXPIRATION_DAYS_TAG, CALIBRATION_EXPIRATION_DAYS_DEFAULT);
    const COleDateTime now = CCtlMonitorSystem::Now();
    if (now.GetStatus() != COleDateTime::valid || time.GetStatus() != COleDateTime::valid) return false;
    return now.m_dt < time.m_dt + days;
}

// ---- CCtlMonitorGroup ------------------------------------------------------

CCtlMonitorGroup::CCtlMonitorGroup(CCtlMonitorSystem* system)
    : m_font(CCtlFontInfo::GetLanguageFont(), 80, 0, true), m_system(system) {}

void CCtlMonitorGroup::SetLayout(int rows, int columns) {
    m_rows = rows;
    m_columns = columns;
}

CCtlMonitor* CCtlMonitorGroup::GetMonitor(int row, int column) const {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return nullptr;
    return GetMonitor(row * m_columns + column);
}

CCtlMonitor* CCtlMonitorGroup::GetMonitor(int index) const {
    if (index < 0 || index >= GetMonitorCount()) return nullptr;
    const int at = m_first + index;
    if (!m_system || at >= m_system->GetMonitorCount()) return nullptr;
    return &m_system->GetMonitor(at);
}

void CCtlMonitorGroup::RestoreFromRegistry(const CGKey& key) {
    CGKey& k = const_cast<CGKey&>(key);
    const CString font = k.GetTagCString(FONT_CONTROLS_TAG, CString());
    if (!font.IsEmpty()) m_font.FromString(font);
    m_rescale = static_cast<unsigned long>(
        k.GetTagInt(RESCALE_CONTROLS_TAG, RESCALE_CONTROLS_DEFAULT, RESCALE_CONTROLS_MIN, RESCALE_CONTROLS_MAX));
    m_isPortrait = k.GetTagBool(IS_PORTRAIT_TAG, IS_PORTRAIT_DEFAULT);
    m_isColor = k.GetTagBool(IS_COLOR_TAG, IS_COLOR_DEFAULT);
}

// ---- CCtlMonitorSystem -----------------------------------------------------

CCtlMonitorSystem* CCtlMonitorSystem::Instance() {
    CSingleton& s = Singleton();
    // Screens that come or go make the next call build the system anew.
    static std::once_flag s_watching;
    std::call_once(s_watching, [] {
        NUi::AddDisplayChangeListener([] {
            CSingleton& singleton = Singleton();
            std::unique_ptr<CCtlMonitorSystem> gone;
            std::lock_guard guard(singleton.lock);
            gone = std::move(singleton.system);
        });
    });
    std::lock_guard guard(s.lock);
    if (!s.system) {
        std::unique_ptr<CCtlMonitorSystem> system(new CCtlMonitorSystem);
        system->InitializeMonitorGroups();
        s.system = std::move(system);
    }
    return s.system.get();
}

void CCtlMonitorSystem::SetClock(std::function<COleDateTime()> clock) {
    CSingleton& s = Singleton();
    std::lock_guard guard(s.settingsLock);
    s.clock = std::move(clock);
}

COleDateTime CCtlMonitorSystem::Now() {
    std::function<COleDateTime()> clock;
    {
        CSingleton& s = Singleton();
        std::lock_guard guard(s.settingsLock);
        clock = s.clock;
    }
    return clock ? clock() : LocalNow();
}

void CCtlMonitorSystem::SetMonitorProvider(std::shared_ptr<IMonitorProvider> provider) {
    CSingleton& s = Singleton();
    std::lock_guard guard(s.settingsLock);
    s.provider = std::move(provider);
}

CCtlMonitorSystem::CCtlMonitorSystem() {
    CGTerminateMgr::Register(this);
    m_key.OpenVestral(MONITORS_KEY, true);
}

CCtlMonitorSystem::~CCtlMonitorSystem() { CGTerminateMgr::Unregister(this); }

void CCtlMonitorSystem::Terminate() {
    CSingleton& s = Singleton();
    std::unique_ptr<CCtlMonitorSystem> gone;
    std::lock_guard guard(s.lock);
    if (s.system.get() == this) gone = std::move(s.system);
}

bool CCtlMonitorSystem::EnumPhysicalMonitors(CDC* dc, const CRect* clip, IEnumDelegate* delegate) const {
    std::shared_ptr<IMonitorProvider> provider;
    {
        CSingleton& s = Singleton();
        std::lock_guard guard(s.settingsLock);
        provider = s.provider;
    }
    if (!provider) provider = std::make_shared<CLayerMonitors>();
    m_enumerated = provider->GetMonitors();
    if (m_enumerated.empty()) return false;
    for (std::size_t i = 0; i < m_enumerated.size(); ++i) {
        CRect meets;
        if (clip && !meets.IntersectRect(*clip, m_enumerated[i].rect)) continue;
        if (delegate && !delegate->OnMonitor(HandleOf(i), dc, m_enumerated[i].rect)) break;
    }
    return true;
}

bool CCtlMonitorSystem::IsForcedToSingleMonitor(CString* reason) const {
    if (reason) *reason = m_reason;
    return m_forcedSingle;
}

void CCtlMonitorSystem::InitializeMonitorGroups() {
    m_monitors.clear();
    m_adapters.clear();
    m_modes.clear();
    m_groups.clear();
    m_forcedSingle = false;
    m_reason = CString();
    // Creates the logical monitors of each physical monitor enumerated.
    class CCreateMonitorsForAdapter : public IEnumDelegate {
    public:
        explicit CCreateMonitorsForAdapter(CCtlMonitorSystem* system) : m_system(system) {}
        bool OnMonitor(HMONITOR handle, CDC*, const CRect&) override {
            m_system->CreateMonitorsForAdapter(handle, m_system->m_enumerated[Index(handle)]);
            return true;
        }

    private:
        CCtlMonitorSystem* m_system;
    } creator(this);
    EnumPhysicalMonitors(nullptr, nullptr, &creator);
    if (m_monitors.empty()) throw CCtlMonitorException(L"Failed to detect monitors");

    bool validGroups = true;
    CreateMonitorGroups();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g]->GetRowCount() >= 1 && m_groups[g]->GetColCount() >= 1) continue;
        // A group without a row or column would take no monitor and break the ordering.
        validGroups = false;
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10600,
                            CMessage(L"%1: group %2 has no rows or columns") << CString(kInvalid) << g);
    }
    if (validGroups && SetMonitorOrder()) {
        AssignGroups();
        if (!CheckOutlines()) {
            m_reason = kInvalid;
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 12845, CMessage(m_reason));
            FallBack();
        }
    } else {
        m_reason = kInvalid;
        if (validGroups && NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10600, CMessage(m_reason + L": Failed to detect order of monitors, "));
        FallBack();
    }

    m_defaultMonitor = m_key.GetTagInt(DEFAULT_MONITOR_TAG, DEFAULT_MONITOR_DEFAULT, 1, GetMonitorCount()) - 1;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        CGKey groupKey;
        if (groupKey.OpenIfExists(m_key, Numbered(GROUP_ID_TAG, static_cast<int>(g))))
            m_groups[g]->RestoreFromRegistry(groupKey);
    }
    CheckMonochromePalette();
    for (const auto& monitor : m_monitors) monitor->Init();
}

void CCtlMonitorSystem::CheckMonochromePalette() {
    m_monochrome = false;
    for (const auto& group : m_groups)
        if (!group->IsColor()) m_monochrome = true;
    if (!m_monochrome) return;
    // Each offending monitor is logged, not only the first.
    for (int i = 0; i < GetMonitorCount(); ++i) {
        CCtlMonitor& monitor = GetMonitor(i);
        const int depth = monitor.GetPixelDepth();
        if (monitor.IsColor() && depth == 8) {
            m_monochrome = false;
            if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
                NGEventLog::Log(NGEventLog::Warning, 10603,
                                CMessage(L"Monochrome mode is not supported because monitor %1 (color) has a 256-color "
                                         L"palette")
                                    << i + 1);
        } else if (!monitor.IsColor() && depth != 8) {
            m_monochrome = false;
            if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
                NGEventLog::Log(NGEventLog::Warning, 10604,
                                CMessage(L"Monochrome mode is not supported because monitor %1 (monochrome) does not "
                                         L"have a 256-color palette")
                                    << i + 1);
        }
    }
}

void CCtlMonitorSystem::CreateMonitorsForAdapter(HMONITOR handle, const CRect& rect) {
    CreateMonitorsForAdapter(handle, NUi::CScreenMode{rect, rect});
}

void CCtlMonitorSystem::CreateMonitorsForAdapter(HMONITOR handle, const NUi::CScreenMode& mode) {
    const CRect rect = mode.rect;
    const int adapter = GetAdapterCount();
    m_adapters.push_back(handle);
    m_modes.push_back(mode);
    CGKey adapterKey;
    int rows = 1, columns = 1;
    if (adapterKey.Open(m_key, Numbered(ADAPTER_ID_TAG, adapter), true)) {
        const CString layout = adapterKey.GetTagCString(MONITOR_LAYOUT_TAG, L"1 1", false, true);
        std::wistringstream in(layout.Str());
        int r = 0, c = 0;
        if (in >> r >> c) {
            if (r >= 1 && c >= 1) {
                rows = r;
                columns = c;
            } else if (NGEventLog::IsBeingLogged(NGEventLog::Warning)) {
                // A size divided by such a number means nothing: the monitor stays whole.
                NGEventLog::Log(NGEventLog::Warning, 10607,
                                CMessage(L"%1 %2: \"%3\" is no layout of logical monitors; 1 1 is used")
                                    << CString(ADAPTER_ID_TAG) << adapter << layout);
            }
        }
    }
    const int width = rect.Width() / columns;
    const int height = rect.Height() / rows;
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 11622,
                        CMessage(L"%1: physical monitor detected at %2: configuration %3x%4")
                            << static_cast<const void*>(handle) << RectText(rect) << columns << rows);
    int number = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto monitor = std::make_unique<CCtlMonitor>(this, handle, adapter, number++);
            const CPoint corner(rect.left + c * width, rect.top + r * height);
            monitor->SetRect(CRect(corner.x, corner.y, corner.x + width, corner.y + height));
            if (NGEventLog::IsBeingLogged(NGEventLog::Information))
                NGEventLog::Log(NGEventLog::Information, 11623,
                                CMessage(L"\tlogical monitor created at %1") << RectText(monitor->GetRect()));
            m_monitors.push_back(std::move(monitor));
        }
}

void CCtlMonitorSystem::CreateMonitorGroups() {
    for (int g = 0;; ++g) {
        CGKey groupKey;
        if (!groupKey.OpenIfExists(m_key, Numbered(GROUP_ID_TAG, g))) break;
        const CString layout = groupKey.GetTagCString(MONITOR_LAYOUT_TAG, CString());
        if (layout.IsEmpty()) break;
        int rows = 0, columns = 0;
        ReadLayout(layout, &rows, &columns);
        auto group = std::make_unique<CCtlMonitorGroup>(this);
        group->SetLayout(rows, columns);
        m_groups.push_back(std::move(group));
    }
    if (m_groups.empty()) {
        auto group = std::make_unique<CCtlMonitorGroup>(this);
        group->SetLayout(1, GetMonitorCount());
        m_groups.push_back(std::move(group));
        CGKey groupKey;
        if (groupKey.Open(m_key, Numbered(GROUP_ID_TAG, 0), true)) {
            groupKey.SetTagCString(MONITOR_LAYOUT_TAG, Numbered(L"1 ", GetMonitorCount()));
            groupKey.SetTagInt(RESCALE_CONTROLS_TAG, RESCALE_CONTROLS_DEFAULT);
            groupKey.SetTagBool(IS_PORTRAIT_TAG, IS_PORTRAIT_DEFAULT);
            groupKey.SetTagBool(IS_COLOR_TAG, IS_COLOR_DEFAULT);
        }
    }
    if (m_groups.size() == 1 && m_groups[0]->GetMonitorCount() == 1 && m_monitors.size() > 1) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(NGEventLog::Warning, 10602,
                            CMessage(L"Detected %1 monitors, but %2 is configured as single-monitor")
                                << GetMonitorCount() << L"this workstation");
        CRect all = m_monitors.front()->GetRect();
        for (const auto& m : m_monitors) all.UnionRect(all, m->GetRect());
        m_monitors.resize(1);
        m_monitors.front()->SetRect(all);
    }
}

int CCtlMonitorSystem::FindMonitorAt(CPoint point) const {
    for (std::size_t i = 0; i < m_monitors.size(); ++i) {
        const CRect& r = m_monitors[i]->GetRect();
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

bool CCtlMonitorSystem::SetMonitorOrder() {
    auto rectOf = [this](int i) { return m_monitors[static_cast<std::size_t>(i)]->GetRect(); };
    auto rightOf = [&](int i) {
        const CRect m = rectOf(i);
        const int h = m.bottom - m.top;
        for (int y : {m.top + h / 2, m.top + h / 4, m.bottom - h / 4})
            if (const int found = FindMonitorAt(CPoint(m.right + kProbe, y)); found >= 0) return found;
        return -1;
    };
    auto below = [&](int i) {
        const CRect m = rectOf(i);
        const int w = m.right - m.left;
        for (int x : {m.left + w / 2, m.left + w / 4, m.right - w / 4})
            if (const int found = FindMonitorAt(CPoint(x, m.bottom + kProbe)); found >= 0) return found;
        return -1;
    };
    auto nextColumn = [&](int i) {
        const int probe = rectOf(i).right + kProbe;
        int best = -1;
        for (int j = 0; j < GetMonitorCount(); ++j) {
            const CRect r = rectOf(j);
            if (r.left <= probe && probe < r.right && (best < 0 || r.top < rectOf(best).top)) best = j;
        }
        return best;
    };
    int start = 0;
    for (int j = 1; j < GetMonitorCount(); ++j) {
        const CRect r = rectOf(j), s = rectOf(start);
        if (r.left < s.left || (r.left == s.left && r.top < s.top)) start = j;
    }

    std::vector<int> collected;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const CCtlMonitorGroup& group = *m_groups[g];
        int rowStart = start;
        for (int r = 0; r < group.GetRowCount(); ++r) {
            if (r > 0) {
                rowStart = below(rowStart);
                if (rowStart < 0) {
                    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
                        NGEventLog::Log(NGEventLog::Warning, 10606,
                                        CMessage(L"Cannot find monitor below the current monitor"));
                    return false;
                }
            }
            int current = rowStart;
            collected.push_back(current);
            for (int c = 1; c < group.GetColCount(); ++c) {
                current = rightOf(current);
                if (current < 0) {
                    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
                        NGEventLog::Log(NGEventLog::Warning, 10605,
                                        CMessage(L"Cannot find monitor at the right of the current monitor"));
                    return false;
                }
                collected.push_back(current);
            }
        }
        if (g + 1 < m_groups.size()) {
            start = nextColumn(collected.back());
            if (start < 0) return false;
        }
    }
    if (std::set<int>(collected.begin(), collected.end()).size() != collected.size()) return false;
    std::vector<std::unique_ptr<CCtlMonitor>> ordered;
    for (int i : collected) ordered.push_back(std::move(m_monitors[static_cast<std::size_t>(i)]));
    m_monitors = std::move(ordered);
    return true;
}

void CCtlMonitorSystem::AssignGroups() {
    int position = 0;
    for (const auto& group : m_groups) {
        group->SetIndexFirstMonitor(position);
        for (int i = 0; i < group->GetMonitorCount() && position < GetMonitorCount(); ++i)
            m_monitors[static_cast<std::size_t>(position++)]->SetMonitorGroup(group.get());
    }
}

bool CCtlMonitorSystem::CheckOutlines() {
    for (const auto& group : m_groups)
        for (int r = 0; r < group->GetRowCount(); ++r)
            for (int c = 0; c < group->GetColCount(); ++c) {
                const CCtlMonitor* m = group->GetMonitor(r, c);
                const CCtlMonitor* left = c > 0 ? group->GetMonitor(r, c - 1) : nullptr;
                const CCtlMonitor* above = r > 0 ? group->GetMonitor(r - 1, c) : nullptr;
                // Neighbours in a row share their top edge and neighbours in
                // a column their left edge; sizes may differ (a 1920 x 1200
                // monitor beside a 1280 x 1024 one).
                if (m && left && left->GetRect().top != m->GetRect().top) {
                    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                        NGEventLog::Log(NGEventLog::Error, 12842,
                                        CMessage(L"Monitor groups are not outlined horizontally. Please outline the "
                                                 L"monitors and try again"));
                    return false;
                }
                if (m && above && above->GetRect().left != m->GetRect().left) {
                    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                        NGEventLog::Log(NGEventLog::Error, 12843,
                                        CMessage(L"Monitor groups are not outlined vertically. Please outline the "
                                                 L"monitors and try again"));
                    return false;
                }
            }
    return true;
}

void CCtlMonitorSystem::FallBack() {
    m_forcedSingle = true;
    m_monitors.resize(1);
    m_groups.clear();
    m_groups.push_back(std::make_unique<CCtlMonitorGroup>(this));
    AssignGroups();
}

CCtlMonitor& CCtlMonitorSystem::GetMonitorAt(CPoint point) const {
    const int found = FindMonitorAt(point);
    return found >= 0 ? GetMonitor(found) : GetDefaultMonitor();
}

CCtlMonitor& CCtlMonitorSystem::GetMonitorForWindow(const CWnd* wnd) const {
    const CWnd* placed = wnd;
    if (wnd)
        if (const CWnd* frame = wnd->GetParentFrame()) placed = frame;
    if (!placed || !placed->m_hWnd) return GetDefaultMonitor();
    CRect r;
    placed->GetWindowRect(&r);
    return GetMonitorAt(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

const CCtlMonitor& CCtlMonitorSystem::GetMonitorFromHandle(HMONITOR handle) const {
    for (const auto& monitor : m_monitors)
        if (monitor->GetAdapter() == handle) return *monitor;
    return GetDefaultMonitor();
}

CRect CCtlMonitorSystem::GetMonitorWorkArea(CPoint point) const {
    int nearest = 0;
    long best = -1;
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        const CRect& r = m_modes[i].rect;
        const long dx = point.x < r.left ? r.left - point.x : point.x >= r.right ? point.x - r.right + 1 : 0;
        const long dy = point.y < r.top ? r.top - point.y : point.y >= r.bottom ? point.y - r.bottom + 1 : 0;
        const long distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return GetAdapterWorkArea(nearest);
}

CRect CCtlMonitorSystem::GetAdapterWorkArea(int adapter) const {
    if (adapter >= 0 && adapter < static_cast<int>(m_modes.size()))
        return m_modes[static_cast<std::size_t>(adapter)].workArea;
    return m_modes.empty() ? CRect() : m_modes.front().workArea;
}

bool CCtlMonitorSystem::OpenSettingsKey(CGKey* key, int adapter, bool create) const {
    if (adapter < 0 || adapter >= GetAdapterCount()) return false;
    CGKey adapterKey;
    if (!adapterKey.OpenIfExists(m_key, Numbered(ADAPTER_ID_TAG, adapter))) return false;
    const NUi::CScreenMode& mode = GetAdapterMode(adapter);
    CString name;
    name.Format(L"%dx%d; %d bpp; %d Hz", mode.rect.Width(), mode.rect.Height(), mode.bitsPerPixel, mode.refreshHz);
    return create ? key->Open(adapterKey, name, true) : key->OpenIfExists(adapterKey, name);
}

bool CCtlMonitorSystem::IsCalibrated() const {
    for (const auto& monitor : m_monitors)
        if (!monitor->IsCalibrated()) return false;
    return true;
}

CRect CCtlMonitorSystem::GetStartUpPosition() const {
    CGKey user;
    if (!user.OpenUser(CString(), false)) return CRect();
    std::wistringstream in(user.GetTagCString(L"Position", CString()).Str());
    CRect r;
    if (!(in >> r.left >> r.top >> r.right >> r.bottom)) return CRect();
    return r;
}

int CCtlMonitorSystem::GetScreenAreaWidth() {
    static int width = 0;
    if (!width) width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    return width;
}

int CCtlMonitorSystem::GetScreenAreaHeight() {
    static int height = 0;
    if (!height) height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return height;
}

CCtlMonitorGroup* CCtlMonitorSystem::GetMonitorGroupAt(CPoint point) const {
    return GetMonitorAt(point).GetMonitorGroup();
}

CCtlMonitorGroup* CCtlMonitorSystem::GetMonitorGroupForWindow(const CWnd* wnd) const {
    return GetMonitorForWindow(wnd).GetMonitorGroup();
}

bool CCtlMonitorSystem::CreateMonitorDC(CDC* dc, int adapter) const {
    if (!dc || adapter < 0 || static_cast<std::size_t>(adapter) >= m_modes.size()) return false;
    return dc->CreateScreenDC(m_modes[static_cast<std::size_t>(adapter)]);
}
