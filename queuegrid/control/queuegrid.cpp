// The worklist control window: binding, view switching and the event traffic.
#include "queuegrid/control/queuegrid.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlcaption.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/tree/wltreectrl.h"

#include "basecraft/eventlog.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "platform/ui/cursorpos.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "tagstream/set.h"
#include "widgetry/wndutils.h"

namespace {

// The view-switch traffic of the whole module.
TSubject<CUIMsgWLSetView>& SetViewSubject() {
    // Built on first call, so a control constructed during static initialisation already finds the
    // subject, and every caller shares the same one.
    static TSubject<CUIMsgWLSetView> subject;
    return subject;
}

constexpr int kSkinBackground = 15;

} // namespace

CUIMsgWLSetView::CUIMsgWLSetView(ref_ptr<IUIWLView> view, ref_ptr<IRisListCtrl> listCtrl)
    : m_view(std::move(view)), m_listCtrl(std::move(listCtrl)) {}

CUIMsgWLSetView::~CUIMsgWLSetView() = default;

// Takes ownership of the message itself, so it must come from new and must not be touched after
// the call. The unique_ptr also deletes it when an observer throws; until then its references keep
// the view and the controller alive.
void CUIMsgWLSetView::Send() {
    std::unique_ptr<CUIMsgWLSetView> self(this);
    SetViewSubject().NotifyObservers(*this);
}

TSubject<CUIMsgWLSetView>& CUIMsgWLSetView::Subject() { return SetViewSubject(); }

BEGIN_MESSAGE_MAP(CUIQueueGrid, CUIChildWndEx)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_ACTIVATE, OnActivateMessage)
    ON_WM_SETCURSOR()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CUIQueueGrid::CUIQueueGrid()
    : m_header(std::make_unique<CUIWLHeaderCtrl>()), m_tree(std::make_unique<CUIWLTreeCtrl>()),
      m_caption(std::make_unique<CUIWLCaption>()) {
    // Installs a default view, so m_view is set from here on. No controller is bound yet, so
    // ResetView returns before it sends anything.
    SetView(nullptr);
    CUIMsgWLSetView::Subject().AttachObserver(this);
    // SetView raised the flag, but the default view is no switch that a query has to complete.
    m_viewSwitchPending = false;
}

CUIQueueGrid::~CUIQueueGrid() {
    CUIMsgWLSetView::Subject().DetachObserver(this);
    // With a window still present this rebuilds the tree and sends listChanged, so it has to run
    // while the tree, caption, header and view still exist.
    SetListCtrl(nullptr);
    if (m_view) {
        m_view->DetachObserver(this);
        m_view = {};
    }
    m_caption.reset();
    m_tree.reset();
    m_header.reset();
    m_listCtrl = {};
    m_metaListItem = {};
}

int CUIQueueGrid::Create(unsigned int id, CWnd* parent, CCmdTarget* target) {
    m_target = target;
    const BOOL created = CDialog::Create(kTemplateId, parent);
    // CDialog::Create has already run OnInitDialog by the time it returns, so the tree was
    // attached before it gets its command target and extended style.
    m_tree->SetCommandTarget(target);
    if (m_tree->GetSafeHwnd()) m_tree->ModifyStyleEx(0x00800000, 0);
    if (created && parent) {
        if (CWnd* place = parent->GetDlgItem(static_cast<int>(id))) {
            CRect rect;
            // GetWindowRect yields screen coordinates while MoveWindow expects the parent's client
            // coordinates, hence the conversion in between.
            place->GetWindowRect(&rect);
            parent->ScreenToClient(&rect);
            MoveWindow(&rect);
        }
    }
    return created;
}

BOOL CUIQueueGrid::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_tree->Attach(this, m_header.get());
    m_header->Create(this, m_tree.get());
    m_caption->Attach(this, m_tree.get());
    // Stacks the children: caption, header strip, tree. With a caption of 20, a header 25 high and
    // a tree bottom at 300, the tree starts at 45 and is 255 high; a bottom at 40 gives height 0
    // instead of a negative one.
    const int top = m_caption->GetHeight();
    CRect header;
    m_header->GetWindowRect(&header);
    ScreenToClient(&header);
    m_header->MoveWindow(header.left, top, header.Width(), header.Height());
    CRect tree;
    m_tree->GetWindowRect(&tree);
    ScreenToClient(&tree);
    const int treeTop = top + header.Height();
    m_tree->MoveWindow(tree.left, treeTop, tree.Width(), std::max(0, static_cast<int>(tree.bottom) - treeTop));
    m_header->InitSizing(0, 0, 100, 0);
    m_tree->InitSizing(0, 0, 100, 100);
    PerformRescale();
    return TRUE;
}

void CUIQueueGrid::DoDataExchange(CDataExchange* dx) {
    CUIChildWndEx::DoDataExchange(dx);
    m_caption->BindControls(dx);
    DDX_Control(dx, static_cast<int>(kHeaderId), *m_header);
}

BOOL CUIQueueGrid::OnEraseBkgnd(CDC* dc) {
    m_caption->DrawBackground(dc);
    CRect client;
    GetClientRect(&client);
    // The clamp keeps the rectangle from inverting in a low window: with a client height of 15 and
    // a caption of 20, top becomes 15, the rectangle is empty and the fill is skipped.
    client.top = std::min(static_cast<int>(client.bottom), m_caption->GetHeight());
    if (!client.IsRectEmpty()) dc->FillSolidRect(&client, NUIWndUtils::GetSkinSysColor(kSkinBackground));
    return TRUE;
}

HBRUSH CUIQueueGrid::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return m_caption->OnCtlColor(dc, control, kind); }

// Constructing the CPaintDC validates the update region; without it Windows would keep sending
// WM_PAINT. The visible background comes from OnEraseBkgnd.
void CUIQueueGrid::OnPaint() { CPaintDC dc(this); }

void CUIQueueGrid::OnLButtonDown(UINT, CPoint point) {
    // The window layer hands a press that a child took without capturing the
    // mouse on to its parents as well: a press in a filter field of the
    // header strip must not take the caret out of the field it just opened.
    if (m_header->GetSafeHwnd() && m_header->GetShownHeader()) {
        CRect strip;
        m_header->GetWindowRect(&strip);
        ScreenToClient(&strip);
        if (strip.PtInRect(point)) return;
    }
    // A press elsewhere acts like gaining focus. Null differs from the tree pointer, so the tree
    // gets the focus and is activated.
    OnSetFocus(nullptr);
}

void CUIQueueGrid::OnSetFocus(CWnd* previous) {
    if (!m_tree->GetSafeHwnd()) return;
    if (previous != m_tree.get()) m_tree->SetFocus();
    ActivateTree();
}

LRESULT CUIQueueGrid::OnActivateMessage(WPARAM wParam, LPARAM) {
    // The low word is the activation state and the high word the minimised flag, which is masked
    // off. 1 is WA_ACTIVE; WA_INACTIVE (0) and WA_CLICKACTIVE (2) do nothing here.
    if ((wParam & 0xFFFF) == 1 && m_tree->GetSafeHwnd()) ActivateTree();
    return 0;
}

void CUIQueueGrid::ActivateTree() {
    if (m_tree->IsActiveTree()) return;
    m_tree->Activate();
    m_header->RefreshHeaders();
}

BOOL CUIQueueGrid::OnSetCursor(CWnd* wnd, UINT, UINT) {
    if (!wnd || !wnd->GetSafeHwnd()) return FALSE;
    CPoint point;
    GetCursorPos(&point);
    wnd->ScreenToClient(&point);
    CRect client;
    wnd->GetClientRect(&client);
    // Outside the client area, such as over a scroll bar or border, the cursor is left alone.
    // Returning TRUE further down ends the handling, so the wait cursor stays while a command
    // runs.
    if (!client.PtInRect(point)) return FALSE;
    SetCursor(LoadCursor(nullptr, m_tree->IsProcessingCommand() ? IDC_WAIT : IDC_ARROW));
    return TRUE;
}

BOOL CUIQueueGrid::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // The control's own routing goes first; the target given to Create sees just the commands left
    // unhandled there.
    if (CUIChildWndEx::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    if (m_target && m_target->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
    return FALSE;
}

void CUIQueueGrid::AutoPlaceDescendants() {
    CUIChildWndEx::AutoPlaceDescendants();
    // Sent after the base class has placed the children, so observers that read positions get the
    // new ones.
    SendEvent(CUIWLEvent::layoutChanged);
}

bool CUIQueueGrid::SetListCtrl(IRisListCtrl* listCtrl) {
    // The new reference is taken before the old one is dropped. Passing the current controller
    // again detaches and reattaches this observer, leaving a single attachment.
    ref_ptr<IRisListCtrl> next(listCtrl);
    if (m_listCtrl) m_listCtrl->DetachObserver(this);
    m_listCtrl = next;
    if (m_listCtrl) m_listCtrl->AttachObserver(this);
    if (GetSafeHwnd()) {
        RebuildTree();
        SendEvent(CUIWLEvent::listChanged);
    }
    return true;
}

IRisListCtrl* CUIQueueGrid::GetListCtrl() const { return m_listCtrl.get(); }

ref_ptr<IRisList> CUIQueueGrid::GetList() const { return m_listCtrl ? m_listCtrl->GetList() : ref_ptr<IRisList>(); }

bool CUIQueueGrid::SetMetaListItem(IRisMetaListItem* item) {
    m_metaListItem = ref_ptr<IRisMetaListItem>(item);
    if (m_listCtrl) m_listCtrl->SetList(item);
    // ResetView ends in the Changed handler. If the controller's list UID then differs from a
    // valid list UID of the view, that handler looks up the view's own list and, when found, puts
    // it in place of this item.
    return ResetView();
}

ref_ptr<IUIWLView> CUIQueueGrid::GetView() const { return m_view; }

// True with a null result means the meta list was read but holds no match, which callers treat as
// "show no list"; false means it could not be read at all. Needs m_view to be set.
bool CUIQueueGrid::FindMetaListItem(int errorId, ref_ptr<IRisMetaListItem>* found) {
    *found = {};
    RGR<IRisMetaListItem> lists;
    IRisAccess* access = NRRisFacade::Access();
    if (!access || access->QueryMetaList(&lists) < 0) {
        NGEventLog::LogIf(NGEventLog::Error, errorId, NGEventLog::CMessage(L"Could not query for META list"));
        return false;
    }
    const CGUID listUid = m_view->GetListUID();
    for (const ref_ptr<IRisMetaListItem>& item : lists)
        if (item && item->GetUID() == listUid) {
            *found = item;
            break;
        }
    return true;
}

bool CUIQueueGrid::SetView(IUIWLView* view) {
    ref_ptr<IUIWLView> next(view);
    // Null passes this test on purpose of the code below, which replaces it with a fresh default
    // view; the same view again is a success without any reset.
    if (next && next == m_view) return true;
    // A refused switch leaves the view as it was, and with it what the
    // study selection may give.
    if (m_listCtrl && m_listCtrl->IsValid() && m_tree->IsProcessingCommand()) {
        NGEventLog::LogIf(NGEventLog::Warning, 11469, NGEventLog::CMessage(L"could not switch view, worklist busy"));
        return false;
    }
    m_viewSwitchPending = true;
    if (m_view) m_view->DetachObserver(this);
    if (!next) next = ref_ptr<IUIWLView>(new CUIWLView);
    m_view = next;
    m_view->AttachObserver(this);
    m_metaListItem = {};
    ref_ptr<IRisMetaListItem> item;
    // Unlike the busy refusal above, a false return here comes after the new view is attached: it
    // stays in place with no meta-list item, and the caption text and controller are not updated.
    if (!FindMetaListItem(11470, &item)) return false;
    m_metaListItem = item;
    SetCaption(m_view->GetDescription());
    return ResetView();
}

bool CUIQueueGrid::ResetView() {
    if (!m_listCtrl) return false;
    CString observed;
    const unsigned long tag = m_view->GetObserveTag(&observed);
    m_listCtrl->SetObserveTag(tag, observed);
    m_listCtrl->SetObserveWarning(m_view->GetObserveWarning());
    // Three cases: no item clears the controller's list; equal list UIDs reload the item here;
    // differing UIDs do nothing here, because the Changed handler called below looks up and sets
    // the view's list.
    if (!m_metaListItem) {
        m_listCtrl->SetList(nullptr);
    } else if (m_view->GetListUID() == m_listCtrl->GetListUID()) {
        // Counterpart of InitializeList(true) in OnListLoaded, which sets up filters, sort keys
        // and the first query only while IsListInitialized is false.
        m_listCtrl->InitializeList(false);
        if (!m_listCtrl->SetList(m_metaListItem.get())) {
            const CString description = m_metaListItem->GetDescription();
            if (!description.IsEmpty())
                NGEventLog::LogIf(NGEventLog::Error, 11471,
                                  [&] { return NGEventLog::CMessage(L"Could not create worklist:%1") << description; });
            return false;
        }
    }
    UpdateCaptionStatus();
    SendEventViewChanged();
    // Called directly, so that just this control applies the poll times and queries again. Other
    // controls on the controller follow through the message sent next, which this control ignores
    // because it already holds that view.
    OnNotify(CUIWLViewEvent(CUIWLViewEvent::Changed, m_view.get()));
    (new CUIMsgWLSetView(m_view, m_listCtrl))->Send();
    return true;
}

void CUIQueueGrid::OnNotify(const CUIMsgWLSetView& message) {
    if (!m_listCtrl || message.GetListCtrl().get() != m_listCtrl.get()) return;
    if (!message.GetView() || !m_view || message.GetView() == m_view) return;
    // Only the display follows: the sender has already dealt with the shared controller, so no
    // list is set and no query started. Nothing is sent back to the module-wide subject either, so
    // the controls cannot trigger each other in a loop.
    m_view->DetachObserver(this);
    m_view = message.GetView();
    m_view->AttachObserver(this);
    UpdateCaptionStatus();
    RebuildTree();
    m_header->RefreshHeaders();
    SendEventViewChanged();
}

void CUIQueueGrid::OnNotify(const CUIWLViewEvent& event) {
    switch (event.GetKind()) {
    case CUIWLViewEvent::Changed: {
        if (m_listCtrl) {
            m_listCtrl->SetPollTime(m_view->GetPollTime());
            m_listCtrl->SetReconnectTime(m_view->GetReconnectTime());
            m_listCtrl->EnableUpdateLock(m_view->IsUpdateLocked());
        }
        if (m_listCtrl && m_view->GetListUID() == m_listCtrl->GetListUID()) {
            const ref_ptr<IRisList> list = m_listCtrl->GetList();
            // A running list is queried again so that a changed view gets the attributes it shows.
            // With a query number of 2 nothing is sent; from 3 on it is.
            if (list && list->HasValidQuery() && m_listCtrl->GetQueryNumber() > 2) {
                NDcm::CSet query;
                // Works on a copy, so the added keys do not alter the list's own definition.
                query.Copy(list->GetQueryDefinition());
                RG<unsigned long> tags;
                m_view->GetTagItemType(&tags, NRLUtils::GetItemType(list->GetListType()));
                // An empty key matches everything in a DICOM query and asks for the attribute
                // back. Keys already present are skipped: a patient name of A* keeps restricting
                // the result, while a missing column tag is added empty.
                for (unsigned long tag : tags) {
                    const NDcm::CTag key(static_cast<unsigned int>(tag));
                    if (query.FindTag(key) == query.end()) query.InsertEmptyValue(key);
                }
                m_listCtrl->DoQuery(query, true);
            }
        } else if (m_view->GetListUID().IsValid()) {
            ref_ptr<IRisMetaListItem> item;
            if (!FindMetaListItem(11476, &item)) return;
            if (item) {
                m_metaListItem = item;
                // Having no controller counts as a failure too and is logged the same way; an item
                // with an empty description is not logged.
                if ((!m_listCtrl || !m_listCtrl->SetList(item.get())) && !item->GetDescription().IsEmpty()) {
                    const CString description = item->GetDescription();
                    NGEventLog::LogIf(NGEventLog::Error, 11477, [&] {
                        return NGEventLog::CMessage(L"Could not create worklist:%1") << description;
                    });
                }
            } else if (m_listCtrl) {
                // The view names a list the meta list does not contain, so the previous list must
                // not stay on show under it.
                m_listCtrl->SetList(nullptr);
            }
        }
        RebuildTree();
        if (m_view->GetPollTime() > 0 && m_listCtrl) m_listCtrl->SetPollTime(m_view->GetPollTime());
        m_header->RefreshHeaders();
        break;
    }
    case CUIWLViewEvent::FiltersChecked:
        // Checking filters starts no query; the rows are rebuilt from the items already loaded.
        RebuildTree();
        UpdateCaptionStatus();
        break;
    case CUIWLViewEvent::Columns:
        // A view may be shared by several controls. The one whose tree is active skips the
        // refresh; the others redraw headers and rows.
        if (!m_tree->IsActiveTree()) {
            m_header->RefreshHeaders();
            RebuildTree();
        }
        break;
    default:
        break;
    }
}

void CUIQueueGrid::RebuildTree() {
    // Views and lists may be set before Create, when there is no tree window to fill yet.
    if (m_tree->GetSafeHwnd()) m_tree->Rebuild(true);
}

void CUIQueueGrid::UpdateCaptionStatus() { m_caption->Update(); }

void CUIQueueGrid::SetCaption(const CString& caption) { m_caption->SetText(caption); }

CString CUIQueueGrid::GetCaption() const { return m_caption->GetText(); }

int CUIQueueGrid::ModifyStyle(unsigned long remove, unsigned long add, unsigned int flags) {
    // Bit 0x1000 is withheld from header and tree. Any other removed bit clears 0x40 on the
    // header, and added bits set it only if none is removed: remove 0x1000 with add 0x1001 gives r
    // = 0 and a = 1, so 0x40 is set.
    const unsigned long r = remove & ~0x1000ul;
    const unsigned long a = add & ~0x1000ul;
    if (m_header->GetSafeHwnd()) {
        if (r != 0)
            m_header->CWnd::ModifyStyle(0x40, 0);
        else if (a != 0)
            m_header->CWnd::ModifyStyle(0, 0x40);
    }
    if (!m_tree->GetSafeHwnd()) return 0;
    m_tree->ModifyTreeCtrlStyles(static_cast<DWORD>(r), static_cast<DWORD>(a), 0, 0, TRUE);
    // Only the low three bits reach the window style, and the result reports that change alone:
    // adding 0x10 passes it to the tree control but returns 0.
    return m_tree->CWnd::ModifyStyle(static_cast<DWORD>(remove & 7), static_cast<DWORD>(add & 7), flags) ? 1 : 0;
}

int CUIQueueGrid::ModifyStyleEx(unsigned long remove, unsigned long add, unsigned int flags) {
    if (!m_tree->GetSafeHwnd()) return 0;
    m_tree->ModifyTreeCtrlStyles(0, 0, static_cast<DWORD>(remove), static_cast<DWORD>(add), TRUE);
    // Same split as in ModifyStyle: the tree control gets all bits, the window only 0x00100000,
    // and the result covers just the window. The header is not touched.
    return m_tree->CWnd::ModifyStyleEx(static_cast<DWORD>(remove & 0x00100000), static_cast<DWORD>(add & 0x00100000),
                                       flags)
               ? 1
               : 0;
}

void CUIQueueGrid::SendEvent(int kind, std::intptr_t a, std::intptr_t b) {
    // The qualified name picks the control's own subject rather than the data provider's. The
    // event is a temporary, so observers must not keep its address.
    TSubject<CUIWLEvent>::NotifyObservers(CUIWLEvent{kind, this, a, b});
}

void CUIQueueGrid::SendEventViewChanged() {
    SendEvent(CUIWLEvent::viewChanged);
    // The control's observers hear of it first, then the data provider's, which form a separate
    // audience with their own event kinds.
    CRisDataProvider::Notify(CRisDataProviderEvent::viewChanged);
}

void CUIQueueGrid::SendEventSelectionChanged(bool rebuild) {
    SendEvent(CUIWLEvent::selectionChanged);
    // The flag matters to the provider's observers only. A batch of item changes passes true,
    // since items may have come or gone and a mere selection update would not be enough.
    CRisDataProvider::Notify(rebuild ? CRisDataProviderEvent::rebuild : CRisDataProviderEvent::selectionChanged);
}

// A new order changes no selection, so the control's own observers get no event, while the
// provider's have to fetch the items again in the new order.
void CUIQueueGrid::SendEventSortOrderChanged() { CRisDataProvider::Notify(CRisDataProviderEvent::rebuild); }
