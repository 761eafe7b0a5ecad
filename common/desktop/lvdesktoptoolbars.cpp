// The module desktop's toolbars: toolbars defined from toolbar resources,
// the standard toolbars of a viewing desktop and the context toolbars.
#include "common/desktop/lvcontexttoolbar.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbar.h"

#include <cstdint>

namespace {

constexpr DWORD kAlignAny = 0xF000;
constexpr UINT kDockBarTop = 59419;
constexpr UINT kContextToolbarA = 59426, kContextToolbarB = 59427;

// Resource ids travel as the address of an integer resource.
UINT ResourceIdOf(const wchar_t* resource) { return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(resource)); }
const wchar_t* ResourceOf(UINT id) { return reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(id)); }

// The command ids of the toolbar resource, separators left out; none when
// there is no such resource.
void ReadToolbarIds(RG<UINT>* ids, UINT resourceId) {
    // The resource starts with four 16-bit words, the last of them the item count, and the item
    // ids follow. Fewer than 8 bytes can't hold that header, so ids is left as it came.
    const auto bytes = NUi::FindResourceToolbar(resourceId);
    if (!bytes || bytes->size() < 8) return;
    // Words are stored low byte first: the bytes 0x3D 0x76 read as 0x763D, which is 30269.
    const auto word = [&](std::size_t i) { return static_cast<UINT>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8)); };
    const std::size_t count = word(3);
    // The count is not enough as a bound; the data must also hold both bytes of the word. With 12
    // bytes the words at 8 and 10 are read and the loop ends at i = 2, even if the count says
    // more. A zero word is a separator.
    for (std::size_t i = 0; i < count && 2 * (4 + i) + 1 < bytes->size(); ++i)
        if (const UINT id = word(4 + i)) ids->Add(id);
}

} // namespace

void CLVDeskTop::InstantiateToolBar(UINT toolbarId, const wchar_t* small, const wchar_t* large, UINT dockNextTo,
                                    bool visible) {
    AddToolBarResource(small, large);
    // One id list serves all frame windows. It lives on the heap and only its owner is moved into
    // m_toolbarButtons, so the addresses given out below stay valid when that vector grows. An
    // empty list is passed as a count of 0, which the frame window ignores.
    auto ids = std::make_unique<RG<UINT>>();
    ReadToolbarIds(ids.get(), ResourceIdOf(small));
    // Only the frame windows that exist now get the toolbar, so the windows have to be created
    // first.
    for (int i = 0; i < GetDeskTopWndCount(); ++i)
        if (CLVDeskTopWnd* wnd = GetLVDeskTopWnd(i))
            wnd->DefineDefaultToolBar(toolbarId, small, static_cast<UINT>(ids->GetSize()),
                                      ids->IsEmpty() ? nullptr : ids->GetData(), kAlignAny, kDockBarTop, dockNextTo,
                                      TRUE, visible ? TRUE : FALSE);
    // The toolkit keeps pointers into the ids.
    m_toolbarButtons.push_back(std::move(ids));
}

// Adds the ids to the caller's list without clearing it and defines no toolbar; the context
// toolbars use it to read their parts.
void CLVDeskTop::LoadToolbarResource(RG<UINT>* ids, const wchar_t* small, const wchar_t* large) {
    AddToolBarResource(small, large);
    ReadToolbarIds(ids, ResourceIdOf(small));
}

void CLVDeskTop::DefineDefaultViewingToolBars(DWORD flags, int hidden) {
    const bool visible = hidden == 0;
    // The neighbour for bars with dock 2: 59403 at first, 59402 once the bar of bit 0x0400 is
    // defined. With flags 0x0C10, 59406 and 59402 go next to 59403, then 59414 next to 59402. When
    // hidden is set it stays 0, meaning no neighbour.
    UINT next = visible ? 59403 : 0;
    const struct {
        DWORD bit;
        UINT toolbar, small, large;
        int dock; // 0 none, 1 next to the first toolbar, 2 the running neighbour
        bool visible;
    } bars[] = {
        {0x0001, 59396, 30221, 30222, 0, true},  {0x0002, 59403, 30235, 30236, 1, true},
        {0x0010, 59406, 30229, 30230, 2, true},  {0x0100, 59404, 30227, 30228, 2, true},
        {0x0400, 59402, 30518, 30519, 2, true},  {0x0800, 59414, 30523, 30522, 2, true},
        {0x0004, 59405, 30223, 30224, 2, true},  {0x0008, 59417, 30241, 30242, 0, false},
        {0x0020, 59418, 30360, 30362, 0, false}, {0x1000, 59441, 30243, 30244, 0, false},
    };
    // The order of the table matters, because the neighbour changes on the way: a row moved across
    // the one of bit 0x0400 would dock elsewhere.
    for (const auto& bar : bars) {
        if (!(flags & bar.bit)) continue;
        const UINT dock = bar.dock == 1 ? 59396 : bar.dock == 2 ? next : 0;
        // A row marked false starts out hidden even when the others are shown.
        InstantiateToolBar(bar.toolbar, ResourceOf(bar.small), ResourceOf(bar.large), dock, bar.visible && visible);
        if (bar.bit == 0x0400 && visible) next = 59402;
    }
}

CContextToolbar* CLVDeskTop::FindContextToolbar(UINT toolbarId) const {
    for (const auto& bar : m_contextToolbars)
        if (bar->GetToolbarId() == toolbarId) return bar.get();
    return nullptr;
}

// A second call with the same id changes nothing, so the parts already added survive.
void CLVDeskTop::CreateContextToolbar(UINT toolbarId) {
    if (FindContextToolbar(toolbarId)) return;
    m_contextToolbars.push_back(std::make_unique<CContextToolbar>(toolbarId, this));
}

// An id for which CreateContextToolbar was not called is ignored without a message.
void CLVDeskTop::AddContextToolbar(UINT toolbarId, UINT small, UINT large) {
    if (CContextToolbar* bar = FindContextToolbar(toolbarId)) bar->Add(small, large);
}

void CLVDeskTop::RemoveContextToolbar(UINT toolbarId, UINT small, UINT large) {
    (void)large;
    if (CContextToolbar* bar = FindContextToolbar(toolbarId)) bar->Remove(small);
}

// Looks only at the window GetLVDeskTopWnd picks, so a rebuild reaches the toolbar of that window
// and not those of the others.
SECCustomToolBar* CLVDeskTop::GetContextToolbar(UINT toolbarId) const {
    CLVDeskTopWnd* wnd = GetLVDeskTopWnd();
    return wnd ? wnd->GetContextToolbar(toolbarId) : nullptr;
}

void CLVDeskTop::UpdateContextToolbars() {
    for (const auto& bar : m_contextToolbars) bar->Rebuild();
}

// ---- context toolbars ----

CContextToolbar::CContextToolbar(UINT toolbarId, CLVDeskTop* desktop) : m_toolbarId(toolbarId), m_desktop(desktop) {
    // The toolbar starts hidden on every frame window; Rebuild shows it once it has buttons.
    if (toolbarId == kContextToolbarA)
        desktop->InstantiateToolBar(toolbarId, ResourceOf(30524), ResourceOf(30929), 0, false);
    else if (toolbarId == kContextToolbarB)
        desktop->InstantiateToolBar(toolbarId, ResourceOf(30851), ResourceOf(30852), 0, false);
}

// The small resource's id is the key of a part. Its buttons are read from the resource the first
// time only; later calls append the remembered ones, so adding a part twice puts its buttons in
// twice.
void CContextToolbar::Add(UINT small, UINT large) {
    for (const auto& part : m_parts)
        if (part->key == small) {
            Append(*part);
            return;
        }
    auto part = std::make_unique<CPart>();
    part->key = small;
    m_desktop->LoadToolbarResource(&part->buttons, ResourceOf(small), ResourceOf(large));
    m_parts.push_back(std::move(part));
    Append(*m_parts.back());
}

void CContextToolbar::Append(const CPart& part) {
    // The separator goes between parts, not before the first: buttons 1 and 2 followed by a part
    // with 3 become 1, 2, separator, 3.
    if (!m_buttons.IsEmpty()) m_buttons.Add(kSeparator);
    for (UINT id : part.buttons) m_buttons.Add(id);
    Rebuild();
}

// Takes out the first occurrence of each of the part's buttons. The part itself stays in m_parts,
// so a later Add needs no resource.
void CContextToolbar::Remove(UINT small) {
    const CPart* found = nullptr;
    for (const auto& part : m_parts)
        if (part->key == small) found = part.get();
    if (!found) return;
    for (UINT id : found->buttons) {
        for (int i = 0; i < m_buttons.GetSize(); ++i)
            if (m_buttons[i] == id) {
                m_buttons.RemoveAt(i);
                break;
            }
        // Once the last part's buttons are gone its separator is left at the end and goes too: 1,
        // 2, separator, 3 without the part holding 3 becomes 1, 2.
        if (!m_buttons.IsEmpty() && m_buttons[m_buttons.GetUpperBound()] == kSeparator)
            m_buttons.RemoveAt(m_buttons.GetUpperBound());
    }
    Rebuild();
}

// Empties the toolbar and fills it from m_buttons, the list that counts; buttons changed on the
// toolbar directly are lost. Without a window or toolbar the list is still kept for a later call.
void CContextToolbar::Rebuild() {
    SECCustomToolBar* bar = m_desktop->GetContextToolbar(m_toolbarId);
    if (!bar) return;
    bar->ShowInToolBarsList(FALSE);
    while (bar->GetBtnCount() > 0) bar->RemoveButton(0, TRUE);
    // kSeparator is a marker of this list; the toolbar itself takes 0 for a separator.
    for (UINT id : m_buttons) bar->AddButton(bar->GetBtnCount(), id == kSeparator ? 0 : id, TRUE);
    if (CLVDeskTopWnd* wnd = m_desktop->GetLVDeskTopWnd()) {
        wnd->ShowControlBar(bar, m_buttons.IsEmpty() ? FALSE : TRUE, FALSE);
        wnd->RecalcLayout();
    }
}
