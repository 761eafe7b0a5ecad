/*
 * Builds, restores and resets a frame's toolbars from a list of definitions, and hands each one
 * the shared button map, images and look. Definitions and image resources go in first; then
 * LoadState brings back a saved arrangement or SetDefaultDockState makes one, both through
 * MakeToolBar, which calls SetToolBarInfo before the window exists. Switches such as large buttons
 * are stored here as well as pushed to existing toolbars, so toolbars made afterwards pick them
 * up. Work on the frame's bars goes through KitFrame and does nothing when the frame is not a
 * SECFrameWnd. Button groups wrap a toolbar of their own.
 */
#include "platform/ui/toolbarmgr.h"

#include "platform/ui/packeddib.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsHorizontalDock(UINT dockBarId) {
    return dockBarId == AFX_IDW_DOCKBAR_TOP || dockBarId == AFX_IDW_DOCKBAR_BOTTOM;
}

// Pixels of this colour in a toolbar bitmap show the button's face.
constexpr std::uint32_t kToolbarMaskColour = 0x808000;

// The images of the resource's bitmap into the manager: image i of the
// strip belongs to the i-th button of the toolbar resource of the same id.
void ToolbarMgrLoadStrip(UINT resourceId, SECBmpMgr* images) {
    const auto toolbar = NUi::FindResourceToolbar(resourceId);
    const auto file = NUi::FindResourceBitmap(resourceId);
    // A BMP file: its 14-byte file header, then the packed bitmap.
    constexpr std::size_t kFileHeader = 14;
    // The toolbar resource is read as 16-bit words: 1 and 2 are the image size, 3 the number of
    // items, and the ids start at word 4. Eight bytes are the least that holds the first four
    // words.
    if (!toolbar || toolbar->size() < 8 || !file || file->size() <= kFileHeader) return;
    const auto word = [&](std::size_t i) {
        return static_cast<UINT>((*toolbar)[2 * i] | ((*toolbar)[2 * i + 1] << 8));
    };
    const int width = static_cast<int>(word(1)), height = static_cast<int>(word(2));
    const std::size_t count = word(3);
    NUi::CPixels strip;
    if (width <= 0 || height <= 0 ||
        !NUi::ReadPackedDib(file->data() + kFileHeader, file->size() - kFileHeader, &strip))
        return;
    // The loop below compares whole 32-bit pixels, so other depths are refused. A strip taller
    // than one image is accepted; rows from height on are not read.
    if (strip.bitsPerPixel != 32 || strip.height < height) return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF keeps red in its low byte, the strip's pixels keep blue there, so the channels are
    // swapped: RGB(212, 208, 200) is 0xC8D0D4 as a COLORREF and becomes 0xD4D0C8.
    const std::uint32_t faceRgb = static_cast<std::uint32_t>(GetRValue(face)) << 16 |
                                  static_cast<std::uint32_t>(GetGValue(face)) << 8 | GetBValue(face);
    int image = 0;
    // The second condition stops at the end of the data when the resource holds fewer ids than its
    // count says.
    for (std::size_t i = 0; i < count && 2 * (4 + i) + 1 < toolbar->size(); ++i) {
        const UINT id = word(4 + i);
        // A separator takes no image, so the image counter must not advance: ids 10, 0, 11 at
        // width 16 put 10 at x = 0 and 11 at x = 16.
        if (!id) continue;
        const int left = image++ * width;
        if (left + width > strip.width) break;
        std::vector<UINT> pixels;
        pixels.reserve(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The top byte is cleared so that its content cannot keep a pixel from matching
                // the mask colour.
                const std::uint32_t rgb = strip.At(left + x, y) & 0xFFFFFF;
                pixels.push_back(rgb == kToolbarMaskColour ? faceRgb : rgb);
            }
        images->SetImage(id, width, height, pixels);
    }
}

} // namespace

SECToolBarManager::SECToolBarManager(CFrameWnd* frame) : m_pFrameWnd(frame), m_pOwner(frame) {
    m_fnCreateToolBar = [] { return new SECCustomToolBar; };
}

SECToolBarManager::~SECToolBarManager() = default;

// Null both without a frame and for a frame of another class; callers test for it.
SECFrameWnd* SECToolBarManager::KitFrame() const { return dynamic_cast<SECFrameWnd*>(m_pFrameWnd); }

void SECToolBarManager::DefineDefaultToolBar(UINT id, const wchar_t* title, UINT count, const UINT* ids,
                                             DWORD alignment, UINT dockBarId, UINT dockNextToId, BOOL docked,
                                             BOOL visible) {
    SECDefaultToolBar def;
    def.m_nID = id;
    def.m_strTitle = title ? title : L"";
    if (ids) def.m_btnIDs.assign(ids, ids + count);
    def.m_dwAlignment = alignment;
    def.m_nDockBarID = dockBarId;
    def.m_nDockNextToID = dockNextToId;
    def.m_bDocked = docked;
    def.m_bVisible = visible;
    m_defaults.push_back(std::move(def));
}

// The first definition with the id wins. A null ids only asks whether there is one, as
// SetDefaultDockState does.
BOOL SECToolBarManager::GetDefaultBtns(UINT toolbarId, std::vector<UINT>* ids) const {
    for (const SECDefaultToolBar& def : m_defaults)
        if (def.m_nID == toolbarId) {
            if (ids) *ids = def.m_btnIDs;
            return TRUE;
        }
    return FALSE;
}

// Only the pointer is kept, so the map must outlive the manager's use of it. Toolbars already made
// keep their old map until SetToolBarInfo runs on them again.
void SECToolBarManager::SetButtonMap(const SECBtnMapEntry* map) { m_pBtnMap = map; }

void SECToolBarManager::SetToolBarInfo(SECCustomToolBar* toolbar) {
    if (!toolbar) return;
    toolbar->SetManager(this);
    toolbar->SetBmpMgr(&m_bmpMgr);
    toolbar->SetButtonMap(m_pBtnMap);
    toolbar->SetLargeBtns(m_bLargeBtns);
    const DWORD cool = SECCustomToolBar::CBRS_EX_COOLBORDERS | SECCustomToolBar::CBRS_EX_GRIPPER;
    // The look's bits are cleared before the default ones are set, so a toolbar also loses them
    // when the look is off; its other extended bits stay.
    toolbar->SetExBarStyle((toolbar->GetExBarStyle() & ~cool) | GetDefaultExBarStyle());
}

void SECToolBarManager::EnableCoolLook(BOOL enable, DWORD exStyle) {
    // A BOOL may be any nonzero value, so both sides are reduced to true or false before they are
    // compared.
    const bool changed = (m_bCoolLook != FALSE) != (enable != FALSE) || m_dwCoolStyle != exStyle;
    m_bCoolLook = enable;
    m_dwCoolStyle = exStyle;
    SECFrameWnd* frame = KitFrame();
    if (!changed || !frame || !frame->GetSafeHwnd()) return;
    const DWORD cool = SECCustomToolBar::CBRS_EX_COOLBORDERS | SECCustomToolBar::CBRS_EX_GRIPPER | exStyle;
    for (CControlBar* bar : frame->GetControlBars())
        if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar); toolbar && toolbar->GetManager() == this) {
            toolbar->SetExBarStyle((toolbar->GetExBarStyle() & ~cool) | GetDefaultExBarStyle());
            toolbar->LayoutButtons();
            toolbar->Invalidate();
        }
    frame->RecalcLayout();
}

void SECToolBarManager::AddToolBarResource(const wchar_t* small, const wchar_t* large) {
    // An integer resource is its id carried in a pointer, so the cast gives the number back; a
    // pointer to a real name would give a meaningless id.
    const auto idOf = [](const wchar_t* resource) {
        return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(resource));
    };
    const std::pair<UINT, UINT> pair(idOf(small), idOf(large));
    m_resources.emplace_back(small, large);
    // A pair given twice is listed once here, so LoadImages does not read its bitmaps again.
    if (std::find(m_imageResources.begin(), m_imageResources.end(), pair) == m_imageResources.end())
        m_imageResources.push_back(pair);
    ToolbarMgrLoadStrip(m_bLargeBtns ? pair.second : pair.first, &m_bmpMgr);
    m_bmpMgr.SetLarge(m_bLargeBtns != FALSE);
}

void SECToolBarManager::LoadImages() {
    // Images given directly stay while no resource is known.
    if (m_imageResources.empty()) return;
    // The images of the former size go first; otherwise an id that the new bitmaps lack could keep
    // an image of the wrong size.
    m_bmpMgr.Clear();
    for (const auto& [small, large] : m_imageResources) ToolbarMgrLoadStrip(m_bLargeBtns ? large : small, &m_bmpMgr);
    m_bmpMgr.SetLarge(m_bLargeBtns != FALSE);
}

void SECToolBarManager::EnableLargeBtns(BOOL enable) {
    const bool changed = (m_bLargeBtns != FALSE) != (enable != FALSE);
    m_bLargeBtns = enable;
    // LoadImages picks the bitmap by m_bLargeBtns, so the flag has to be set before this.
    if (changed) LoadImages();
    SECFrameWnd* frame = KitFrame();
    if (!frame) return;
    // Gathered beforehand, so that the docking below does not run while the frame's own list of
    // bars is being walked.
    std::vector<SECCustomToolBar*> toolbars;
    for (CControlBar* bar : frame->GetControlBars())
        if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar); toolbar && toolbar->GetManager() == this)
            toolbars.push_back(toolbar);
    for (SECCustomToolBar* toolbar : toolbars) {
        toolbar->SetLargeBtns(enable);
        toolbar->LayoutButtons();
        // A docked toolbar's row takes the new button size, else large buttons are cut off.
        SECControlBarInfo info;
        if (!changed || !toolbar->GetBarInfo(&info) || info.m_bFloating) continue;
        // Docking wants length along the row, then thickness. A horizontal bar of 200 x 30 passes
        // 200 and 30; a vertical one of 30 x 200 passes 200 and 30 too, with cx and cy exchanged.
        const CSize size = toolbar->CalcFixedLayout(info.m_bHorz);
        frame->DockControlBar(toolbar, info.m_nDockBarID, info.m_nRow, info.m_nColumn,
                              static_cast<float>(info.m_bHorz ? size.cx : size.cy), info.m_bHorz ? size.cy : size.cx);
    }
}

DWORD SECToolBarManager::GetDefaultBarStyle() const {
    return WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
}

SECCustomToolBar* SECToolBarManager::ToolBarFromID(UINT id) const {
    SECFrameWnd* frame = KitFrame();
    return frame ? dynamic_cast<SECCustomToolBar*>(frame->GetControlBar(id)) : nullptr;
}

// Only the middle counts: a rectangle that overlaps a toolbar with just its edge does not hit it.
SECCustomToolBar* SECToolBarManager::ToolBarUnderRect(const CRect& screen) const {
    return SECCustomToolBar::ToolBarFromPoint(screen.CenterPoint());
}

DWORD SECToolBarManager::GetBarTypeID(CControlBar* bar) const {
    return dynamic_cast<SECCustomToolBar*>(bar) ? SECToolBarInfoEx::kToolBarType : 0;
}

std::unique_ptr<SECControlBarInfoEx> SECToolBarManager::CreateControlBarInfoEx(SECControlBarInfo* info) const {
    (void)info;
    // The kind of a bar is not known before its section is read, so every record gets a toolbar's
    // state; m_bToolBar tells afterwards whether it applies.
    return std::make_unique<SECToolBarInfoEx>();
}

SECCustomToolBar* SECToolBarManager::MakeToolBar(UINT id, const CString& title, DWORD alignment) {
    SECFrameWnd* frame = KitFrame();
    SECCustomToolBar* toolbar = frame && m_fnCreateToolBar ? m_fnCreateToolBar() : nullptr;
    if (!toolbar) return nullptr;
    // From here on the toolbar's life follows its window, so callers get a pointer they do not
    // own. Only when creation fails is it deleted by hand.
    toolbar->m_bAutoDelete = TRUE;
    SetToolBarInfo(toolbar);
    if (!toolbar->CreateEx(GetDefaultExBarStyle(), frame, GetDefaultBarStyle(), id, title)) {
        delete toolbar;
        return nullptr;
    }
    if (m_pOwner) toolbar->SetOwner(m_pOwner);
    toolbar->EnableDocking(alignment);
    if (m_bConfigMode) toolbar->EnableConfigMode(TRUE);
    return toolbar;
}

CControlBar* SECToolBarManager::DynCreateControlBar(SECControlBarInfo* info) {
    const auto* ex = info ? dynamic_cast<const SECToolBarInfoEx*>(info->m_pBarInfoEx.get()) : nullptr;
    if (!ex || !ex->m_bToolBar) return nullptr;
    // Stays in force for ids without a definition, such as user toolbars.
    DWORD alignment = CBRS_ALIGN_ANY;
    for (const SECDefaultToolBar& def : m_defaults)
        if (def.m_nID == info->m_nBarID) alignment = def.m_dwAlignment;
    // Gives the toolbar its title but no buttons; LoadState fills them in from the same record.
    return MakeToolBar(info->m_nBarID, ex->m_strTitle, alignment);
}

void SECToolBarManager::ReparentToolBars() {
    // Takes over every custom toolbar of the frame, whichever manager it had, unlike
    // EnableCoolLook and EnableLargeBtns, which touch only their own.
    if (SECFrameWnd* frame = KitFrame())
        for (CControlBar* bar : frame->GetControlBars())
            if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar)) SetToolBarInfo(toolbar);
}

BOOL SECToolBarManager::SaveState(HKEY parent, const CString& name) const {
    SECFrameWnd* frame = KitFrame();
    if (!frame) return FALSE;
    SECDockState state;
    frame->GetDockState(state);
    // The dock state covers placement; each kit bar adds its extra state to its record before all
    // is written.
    for (SECControlBarInfo& info : state.m_arrBarInfo)
        if (auto* bar = dynamic_cast<SECControlBar*>(info.m_pBar)) bar->GetBarInfoEx(&info);
    return state.SaveState(parent, name);
}

BOOL SECToolBarManager::LoadState(HKEY parent, const CString& name) {
    SECFrameWnd* frame = KitFrame();
    if (!frame) return FALSE;
    SECDockState state;
    // Must be set before the state is read, as it supplies the object each bar's extra state is
    // loaded into. The temporary record carries just the id.
    state.m_fnCreateInfoEx = [this](UINT barId) {
        SECControlBarInfo info(barId);
        return CreateControlBarInfoEx(&info);
    };
    if (!state.LoadState(parent, name)) return FALSE;
    // Runs after the read has succeeded, so a failed load changes no bar, and before the records
    // are applied, so that toolbars have their map and images when they make buttons.
    ReparentToolBars();
    for (SECControlBarInfo& info : state.m_arrBarInfo) {
        CControlBar* bar = frame->GetControlBar(info.m_nBarID);
        if (!bar) bar = DynCreateControlBar(&info);
        if (auto* kitBar = dynamic_cast<SECControlBar*>(bar)) kitBar->SetBarInfoEx(&info);
        // Other bars' records carry no toolbar state, as they would have without this manager.
        if (const auto* ex = dynamic_cast<const SECToolBarInfoEx*>(info.m_pBarInfoEx.get()); ex && !ex->m_bToolBar)
            info.m_pBarInfoEx.reset();
    }
    // Comes last: by now the bars that could be made exist and hold their buttons, so the records
    // find them.
    frame->SetDockState(state);
    return TRUE;
}

void SECToolBarManager::SetDefaultDockState() {
    SECFrameWnd* frame = KitFrame();
    if (!frame) return;
    ReparentToolBars();
    // Holds pointers into m_defaults, so no definition may be added while this function runs.
    std::vector<std::pair<SECCustomToolBar*, const SECDefaultToolBar*>> made;
    for (const SECDefaultToolBar& def : m_defaults) {
        // A bar that exists is left as it is; being absent from made, it is not hidden or floated
        // below either.
        if (frame->GetControlBar(def.m_nID)) continue;
        SECCustomToolBar* toolbar = MakeToolBar(def.m_nID, def.m_strTitle, def.m_dwAlignment);
        if (!toolbar) return;
        toolbar->SetButtons(def.m_btnIDs.data(), static_cast<int>(def.m_btnIDs.size()));
        const bool horz = IsHorizontalDock(def.m_nDockBarID);
        // Measured from the buttons, so they must be set first.
        const CSize size = toolbar->CalcFixedLayout(horz);
        const int length = horz ? size.cx : size.cy, thickness = horz ? size.cy : size.cx;
        // Beside the toolbar it names (after it in its row), else in a row of its own after the others.
        const SECControlBarInfo* next = nullptr;
        // A neighbour counts only if this manager defines it; any other id leads to a row of its
        // own.
        if (def.m_nDockNextToID && GetDefaultBtns(def.m_nDockNextToID, nullptr))
            next = frame->FindBarInfo(def.m_nDockNextToID);
        SECDockState state;
        frame->GetDockState(state);
        if (next && !next->m_bFloating) {
            const UINT dockBar = next->m_nDockBarID;
            const int row = next->m_nRow, column = next->m_nColumn + 1;
            // Opens a gap by moving the later bars of the row one column on. With A, B, C in
            // columns 0, 1, 2 and a toolbar to go after A, B moves to 2, C to 3, and the new one
            // takes 1. The loop walks a copy of the state, so the moves do not disturb it.
            for (const SECControlBarInfo& other : state.m_arrBarInfo)
                if (other.m_pBar && other.m_nBarID != def.m_nID && !other.m_bFloating &&
                    other.m_nDockBarID == dockBar && other.m_nRow == row && other.m_nColumn >= column)
                    frame->DockControlBar(dynamic_cast<CControlBar*>(other.m_pBar), dockBar, row, other.m_nColumn + 1,
                                          other.m_fPctWidth, other.m_nHeight);
            frame->DockControlBar(toolbar, dockBar, row, column, static_cast<float>(length),
                                  std::max(thickness, next->m_nHeight));
        } else {
            // One past the highest row in use: with rows 0 and 1 taken it becomes 2, on an empty
            // side it stays 0. Hidden and floating bars do not count.
            int row = 0;
            for (const SECControlBarInfo& other : state.m_arrBarInfo)
                if (other.m_pBar && other.m_nBarID != def.m_nID && other.m_bVisible && !other.m_bFloating &&
                    other.m_nDockBarID == def.m_nDockBarID)
                    row = std::max(row, other.m_nRow + 1);
            frame->DockControlBar(toolbar, def.m_nDockBarID, row, 0, static_cast<float>(length), thickness);
        }
        // Shown even if defined as hidden, because the row search for the next definitions skips
        // hidden bars. Hiding waits until all are placed.
        frame->ShowControlBar(toolbar, TRUE, FALSE);
        made.emplace_back(toolbar, &def);
    }
    frame->RecalcLayout();
    for (const auto& [toolbar, def] : made) {
        if (!def->m_bVisible) frame->ShowControlBar(toolbar, FALSE, FALSE);
        if (!def->m_bDocked) {
            CRect r;
            frame->GetWindowRect(&r);
            // Placed 40 pixels in from the frame's top left corner, lying or upright as the side
            // it names would have it.
            frame->FloatControlBar(toolbar, CPoint(r.left + 40, r.top + 40),
                                   IsHorizontalDock(def->m_nDockBarID) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
        }
    }
}

BOOL SECToolBarManager::ResetToolBar(UINT toolbarId) {
    std::vector<UINT> ids;
    if (!GetDefaultBtns(toolbarId, &ids)) return FALSE;
    SECCustomToolBar* toolbar = ToolBarFromID(toolbarId);
    if (!toolbar) {
        // This makes every defined toolbar the frame lacks, not just the one asked for.
        SetDefaultDockState(); // makes the defined toolbars that are missing
        toolbar = ToolBarFromID(toolbarId);
        if (!toolbar) return FALSE;
    }
    // An existing toolbar gets only its buttons back; its place, visibility and title stay.
    toolbar->SetButtons(ids.data(), static_cast<int>(ids.size()));
    Notify(toolbarId, NotifyButtonsChanged);
    return TRUE;
}

void SECToolBarManager::ResetAllToolBars() {
    for (const SECDefaultToolBar& def : m_defaults) ResetToolBar(def.m_nID);
}

SECCustomToolBar* SECToolBarManager::CreateUserToolBar(const wchar_t* title) {
    SECFrameWnd* frame = KitFrame();
    if (!frame) return nullptr;
    // Takes the lowest free id, so the id of a toolbar that is gone can be used again. The range
    // has room for 175.
    UINT id = kFirstUserToolBarId;
    while (id <= kLastUserToolBarId && frame->GetControlBar(id)) ++id;
    if (id > kLastUserToolBarId) return nullptr;
    SECCustomToolBar* toolbar = MakeToolBar(id, title ? CString(title) : CString(), CBRS_ALIGN_ANY);
    if (toolbar) Notify(id, NotifyCreated);
    return toolbar;
}

void SECToolBarManager::EnableConfigMode(BOOL enable) {
    // Kept even without a frame, since MakeToolBar reads it to put new toolbars into the mode.
    m_bConfigMode = enable;
    if (SECFrameWnd* frame = KitFrame())
        for (CControlBar* bar : frame->GetControlBars())
            if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(bar)) toolbar->EnableConfigMode(enable);
}

void SECToolBarManager::EnableMainFrame() {
    if (m_pFrameWnd && m_pFrameWnd->GetSafeHwnd()) m_pFrameWnd->EnableWindow(TRUE);
}

void SECToolBarManager::DisableMainFrame() {
    if (m_pFrameWnd && m_pFrameWnd->GetSafeHwnd()) m_pFrameWnd->EnableWindow(FALSE);
}

BOOL SECToolBarManager::GetNoDropRect(CRect* rect) const {
    // The handle is kept rather than the object, so a window destroyed meanwhile simply counts as
    // none. On FALSE the rectangle is untouched.
    if (!m_hNoDrop || !IsWindow(m_hNoDrop) || !rect) return FALSE;
    CWnd::FromHandle(m_hNoDrop)->GetWindowRect(rect);
    return TRUE;
}

void SECToolBarManager::AddNotify(CWnd* wnd) {
    if (wnd && wnd->m_hWnd && std::find(m_notify.begin(), m_notify.end(), wnd->m_hWnd) == m_notify.end())
        m_notify.push_back(wnd->m_hWnd);
}

void SECToolBarManager::RemoveNotify(CWnd* wnd) {
    // Goes by the handle, so a window must unregister while it still has one; handles left behind
    // are skipped in Notify.
    if (wnd) m_notify.erase(std::remove(m_notify.begin(), m_notify.end(), wnd->m_hWnd), m_notify.end());
}

UINT SECToolBarManager::BarNotifyMessage() {
    // Registered, so it can clash with no message of the layer's own.
    static const UINT message = RegisterWindowMessageW(L"WM_BARNOTIFY");
    return message;
}

void SECToolBarManager::Notify(UINT barId, LPARAM code) const {
    // The copy also means that a window removed during the round is still told in it.
    const std::vector<HWND> targets = m_notify; // a window may unregister while told
    // Each target finishes handling the message before the next is told. It may destroy a later
    // one, hence the test at each step.
    for (HWND hwnd : targets)
        if (IsWindow(hwnd)) CWnd::FromHandle(hwnd)->SendMessage(BarNotifyMessage(), barId, code);
}

SECBtnGroup::SECBtnGroup(const wchar_t* title, int count, const UINT* ids) : m_strTitle(title ? title : L"") {
    if (ids && count > 0) m_btnIDs.assign(ids, ids + count);
}

SECBtnGroup::~SECBtnGroup() {
    // The window goes while the toolbar object is still whole. CreateWnd sets no m_bAutoDelete, as
    // MakeToolBar does, so the object is the group's to delete.
    if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
    delete m_pWnd;
}

BOOL SECBtnGroup::CreateWnd(CWnd* parent, SECToolBarManager* manager, UINT id) {
    auto* toolbar = new SECCustomizeToolBar;
    // Has to precede SetButtons, which makes the buttons from the map given here.
    if (manager) manager->SetToolBarInfo(toolbar);
    if (!toolbar->CreateEx(manager ? manager->GetDefaultExBarStyle() : 0, parent, WS_CHILD | WS_VISIBLE, id)) {
        delete toolbar;
        return FALSE;
    }
    // The former toolbar is given up only now, so a failed creation leaves the group with the one
    // it had.
    delete m_pWnd;
    m_pWnd = toolbar;
    // FALSE from here means the buttons failed; the new toolbar is in place all the same.
    return toolbar->SetButtons(m_btnIDs.data(), static_cast<int>(m_btnIDs.size()));
}

void SECBtnGroup::SetWndRect(const CRect& rect) {
    if (auto* toolbar = dynamic_cast<SECCustomizeToolBar*>(m_pWnd)) toolbar->DoSize(rect);
}

void SECBtnGroup::EnableConfigMode(BOOL enable) {
    if (auto* toolbar = dynamic_cast<SECCustomToolBar*>(m_pWnd)) toolbar->EnableConfigMode(enable);
}

BOOL SECToolBarManager::LoadToolBarResource() {
    // AddToolBarResource has already read the images, so this only records whether any pair was
    // given.
    m_bResourceLoaded = !m_resources.empty();
    return m_bResourceLoaded;
}
