// The caption line of a worklist control: light, title and status text.
#include "queuegrid/header/wlcaption.h"

#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreectrl.h"

#include "basecraft/locks.h"
#include "orderlink/rislist.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "tagstream/set.h"
#include "widgetry/txttranslator.h"
#include "widgetry/wndutils.h"

namespace {

// Lays out and paints the strip at the top of a queue grid and keeps its texts current.
// BindControls must run before Attach, which takes the strip's height from the title window,
// arranges the three controls and registers for the grid's events. SetText and listChanged events
// both end in Update, which reads view, list and tree afresh. Colours follow whether the attached
// tree is the active one.
constexpr int kInactiveColour = COLOR_INACTIVECAPTION;
constexpr int kActiveColour = COLOR_ACTIVECAPTION;
constexpr int kTextColour = COLOR_CAPTIONTEXT;
// The status texts: a restricted query, an applied filter, no result yet,
// a limited result, and no shown item of a limited result.
constexpr UINT kRestrictedText = 10157;
constexpr UINT kFilteredText = 10195;
constexpr UINT kNoResultText = 10196;
constexpr UINT kLimitedText = 10230;
constexpr UINT kLimitedEmptyText = 10355;

CString Text(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

CString Translate(const CString& text) { return CTxtTranslator::Instance()->GetDisplayString(text, L"Worklist"); }

} // namespace

// The brushes take their skin colours once, here; a later change of those colours does not reach
// them.
CUIWLCaption::CUIWLCaption()
    : m_inactiveBrush(NUIWndUtils::GetSkinSysColor(kInactiveColour)),
      m_activeBrush(NUIWndUtils::GetSkinSysColor(kActiveColour)) {}

CUIWLCaption::~CUIWLCaption() {
    // Detaches through the same base-class pointer that Attach registered, and only if it did
    // register.
    if (m_attached && m_grid) m_grid->DetachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
}

void CUIWLCaption::BindControls(CDataExchange* dx) {
    DDX_Control(dx, static_cast<int>(CUIQueueGrid::kLedId), m_led);
    DDX_Control(dx, static_cast<int>(CUIQueueGrid::kStatusId), m_status);
    DDX_Control(dx, static_cast<int>(CUIQueueGrid::kTitleId), m_title);
}

void CUIWLCaption::Attach(CUIQueueGrid* grid, CUIWLTreeCtrl* tree) {
    m_grid = grid;
    m_tree = tree;
    // The flag keeps a repeated Attach from registering this observer twice, while the layout
    // below is still redone.
    if (m_grid && !m_attached) {
        m_grid->AttachObserver(static_cast<TIObserver<CUIWLEvent>*>(this));
        m_attached = true;
    }
    if (!m_grid || !m_title.GetSafeHwnd()) return;
    const int height = GetHeight();
    if (m_led.GetSafeHwnd()) {
        CRect led;
        m_led.GetWindowRect(&led);
        m_grid->ScreenToClient(&led);
        // The light keeps its top left corner and gets the same margin on the opposite sides: at
        // (4,4) in a strip 24 high it becomes 16 by 16. The clamp to 0 prevents negative sizes.
        m_led.MoveWindow(led.left, led.top, std::max(0, height - 2 * static_cast<int>(led.left)),
                         std::max(0, height - 2 * static_cast<int>(led.top)));
        m_led.InitSizing(0, 0, 0, 0);
    }
    CRect title;
    m_title.GetWindowRect(&title);
    m_grid->ScreenToClient(&title);
    // The title starts one strip height from the left, leaving a square for the light, and keeps
    // its right edge: with height 24 and right edge 300 it is 276 wide.
    m_title.MoveWindow(height, 0, std::max(0, static_cast<int>(title.right) - height), height);
    m_title.InitSizing(0, 0, -1, 0);
    if (m_status.GetSafeHwnd()) {
        CRect status;
        m_status.GetWindowRect(&status);
        m_grid->ScreenToClient(&status);
        m_status.MoveWindow(status.left, 0, status.Width(), height);
        m_status.InitSizing(-1, 0, 100, 0);
    }
}

// The title window defines the height of the whole strip; without that window it is 0 and
// DrawBackground fills an empty band.
int CUIWLCaption::GetHeight() const {
    if (!m_title.GetSafeHwnd()) return 0;
    CRect rect;
    m_title.GetWindowRect(&rect);
    return rect.Height();
}

BOOL CUIWLCaption::DrawBackground(CDC* dc) {
    if (!m_grid || !dc) return TRUE;
    CRect band;
    m_grid->GetClientRect(&band);
    // Only the strip is filled, cut off at the client area when the grid is lower than the strip.
    band.bottom = std::min(static_cast<int>(band.bottom), static_cast<int>(band.top) + GetHeight());
    const bool active = m_tree && m_tree->IsActiveTree();
    dc->FillRect(&band, active ? &m_activeBrush : &m_inactiveBrush);
    return TRUE;
}

HBRUSH CUIWLCaption::OnCtlColor(CDC* dc, CWnd* control, UINT) {
    // Null tells the caller that the control is not one of the caption's three.
    if (control != &m_led && control != &m_status && control != &m_title) return nullptr;
    if (dc) {
        dc->SetTextColor(NUIWndUtils::GetSkinSysColor(kTextColour));
        // Lets the band's colour show behind the letters instead of a box in the text background
        // colour.
        dc->SetBkMode(TRANSPARENT);
    }
    return m_tree && m_tree->IsActiveTree() ? &m_activeBrush : &m_inactiveBrush;
}

void CUIWLCaption::SetText(const CString& text) {
    // The translated text is stored; while it is not empty, Update prefers it to the view's and
    // the controller's descriptions.
    m_text = Translate(text);
    Update();
}

void CUIWLCaption::OnNotify(const CUIWLEvent& event) {
    if (event.m_kind == CUIWLEvent::listChanged) Update();
}

CString CUIWLCaption::GetTitleText() const {
    CString text;
    if (m_title.GetSafeHwnd()) m_title.GetWindowText(text);
    return text;
}

CString CUIWLCaption::GetStatusText() const {
    CString text;
    if (m_status.GetSafeHwnd()) m_status.GetWindowText(text);
    return text;
}

// Does nothing until a grid and a title window exist. The title is set before the list is locked,
// so it changes even when a running query makes the method return early.
void CUIWLCaption::Update() {
    if (!m_grid || !m_title.GetSafeHwnd()) return;
    const ref_ptr<IRisListCtrl> ctrl(m_grid->GetListCtrl());
    const ref_ptr<IRisList> list = m_grid->GetList();
    const ref_ptr<IUIWLView> view = m_grid->GetView();

    CString title = m_text;
    if (title.IsEmpty()) {
        if (view)
            title = Translate(view->GetDescription());
        else if (ctrl)
            title = ctrl->GetListDescription();
    }
    m_title.SetWindowText(title);

    int shown = 0;
    if (m_tree && m_tree->GetSafeHwnd()) {
        HTREEITEM item = m_tree->GetRootItem();
        // The walk starts at the first root item that is not hidden and counts top-level items
        // only, not their children.
        if (item && m_tree->IsHidden(item)) item = m_tree->GetNextVisibleSibling(item);
        for (; item; item = m_tree->GetNextVisibleSibling(item)) ++shown;
    }
    // The controller's lock may not be taken under the list's mutex.
    const int queryNumber = ctrl ? ctrl->GetQueryNumber() : 0;

    // A running query holds the list's mutex while it rewrites the query
    // and its flags: the light and the status keep what they show until
    // the command's end refreshes them, and the user-interface thread does
    // not wait for the query.
    bool valid = false, limited = false, restricted = false;
    // Without a list all three flags stay false, so the light shows the error state and the status
    // is emptied.
    if (list) {
        CGVestralSingleLock lock(&list->GetMutex(), false);
        // A wait of zero ticks: if the mutex is taken, the method returns with light and status
        // untouched.
        if (!lock.Lock(COstrelTick(0), false)) return;
        valid = list->HasValidQuery();
        limited = valid && list->IsLimitedQueryResult();
        // Evaluated while the lock is held, because it walks the list's own query definition.
        restricted = valid && IsQueryRestricted(list->GetQueryDefinition());
    }

    if (m_led.GetSafeHwnd()) m_led.SetMode(valid ? CUILed::kOk : CUILed::kError);
    CString status;
    if (valid && ctrl) {
        bool done = false;
        if (shown == 0) {
            // With no rows shown, a query number below 3 wins over the limited text. From 3 on, an
            // unlimited empty result falls through to the count and reads "(0) ".
            if (queryNumber < 3) {
                status = Text(kNoResultText);
                done = true;
            } else if (limited) {
                status = Text(kLimitedEmptyText);
                done = true;
            }
        }
        if (!done) {
            // The parts add up in a fixed order, each ending in a space: three rows with a filter
            // and a limit give "(3) ", the filter text, then the limit text.
            status = FormatString(L"(%d) ", shown);
            if (view && view->IsFilterApplied()) status += Text(kFilteredText) + L" ";
            if (restricted) status += Text(kRestrictedText) + L" ";
            if (limited) status += Text(kLimitedText) + L" ";
        }
    }
    if (m_status.GetSafeHwnd()) m_status.SetWindowText(status);
}

// True as soon as one element narrows the result. An absent, empty or "*" value matches
// everything, so a name of "*" does not count, but "SMITH*" does.
bool CUIWLCaption::IsQueryRestricted(const NDcm::CSet& query) {
    for (const NDcm::CElement& element : query) {
        // Query/Retrieve Level says which level is asked for, not which items match.
        if (element.GetTag() == NDcm::CTag(0x0008, 0x0052)) continue;
        // Low elements of odd groups, such as (0029,0010), reserve blocks for private tags; their
        // text names a creator and is no search value.
        if ((element.GetGroup() & 1) != 0 && element.GetElem() <= 0x00FF) continue;
        // An empty binary value reads as a placeholder text, yet holds nothing.
        if (element.IsEmpty()) continue;
        const CString value = element.GetValue().GetUnformattedString();
        if (!value.IsEmpty() && value != CString(L"*")) return true;
    }
    return false;
}
