// CUIQueueGrid: the worklist control every module shows its worklists in. A
// child dialog of a caption line, a column header and a multi-column tree,
// bound to a view, a RIS list controller and the meta-list item it shows;
// it turns the controller's list events into tree updates, tells its own
// observers (CUIWLEvent), serves the thumbnail index as a RIS data provider,
// and keeps every control on one list controller on the same view.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rislist.h"
#include "paneforge/viewing/thumbnails/risdataprovider.h"
#include "platform/ui/ctlcolor.h"
#include "widgetry/childwndex.h"

#include <cstdint>
#include <memory>

class CUIQueueGrid;
class CUIWLCaption;
class CUIWLFilter;
class CUIWLHeaderCtrl;
class CUIWLTreeCtrl;
class IRisList;
class IRisStudy;
class IRisMetaListItem;
class IUIWLView;
class CUIWLViewEvent;

// An event of a worklist control, delivered synchronously in attach order.
// a and b depend on the kind (0 where it uses none): kind 8 a = the popup
// menu (CMenu*); kind 10 a = the menu, b = its index.
struct CUIWLEvent {
    enum EKind : int {
        viewChanged = 1,
        listChanged = 2,
        layoutChanged = 3,
        horizontalScroll = 4,
        selectionChanged = 5,
        activated = 6,
        popupMenu = 8,
        enterViewing = 9,
        initMenuPopup = 10,
        columnsChanged = 11,
    };
    int m_kind = 0;
    CUIQueueGrid* m_control = nullptr;
    std::intptr_t m_a = 0;
    std::intptr_t m_b = 0;
};

// The module-wide request that every control on the list controller show the
// view. Delivered synchronously by Send, which deletes it.
class CUIMsgWLSetView : public CGMsgBase {
public:
    CUIMsgWLSetView(ref_ptr<IUIWLView> view, ref_ptr<IRisListCtrl> listCtrl);
    ~CUIMsgWLSetView() override;
    void Send() override;

    const ref_ptr<IUIWLView>& GetView() const { return m_view; }
    const ref_ptr<IRisListCtrl>& GetListCtrl() const { return m_listCtrl; }

    // The one subject of the module; every control attaches itself while it lives.
    static TSubject<CUIMsgWLSetView>& Subject();

private:
    ref_ptr<IUIWLView> m_view;
    ref_ptr<IRisListCtrl> m_listCtrl;
};

class CUIQueueGrid : public CUIChildWndEx,
                     public CRisDataProvider,
                     public CObserverRisListEvent,
                     public TIObserver<CUIWLViewEvent>,
                     public TIObserver<CUIMsgWLSetView>,
                     public TSubject<CUIWLEvent> {
public:
    // The dialog template of the control and the ids of its children.
    static constexpr UINT kTemplateId = 10101;
    static constexpr UINT kHeaderId = 227;
    static constexpr UINT kTitleId = 228;
    static constexpr UINT kStatusId = 229;
    static constexpr UINT kLedId = 230;
    static constexpr UINT kTreeId = 231;

    // What QueryWorklist did.
    enum EQueryError : int {
        // The query was started, or the user cancelled the query dialog.
        queryStarted = 0,
        // A command runs; nothing was done.
        queryBusy = 1,
        // The query values fit no character set; nothing was done.
        queryCharset = 2,
        // No list controller, list or view; nothing was done.
        queryNoList = 3,
    };

    CUIQueueGrid();
    ~CUIQueueGrid() override;
    CUIQueueGrid(const CUIQueueGrid&) = delete;
    CUIQueueGrid& operator=(const CUIQueueGrid&) = delete;

    // Both subjects of the control answer by their observer's type.
    using TSubject<CUIWLEvent>::AttachObserver;
    using TSubject<CUIWLEvent>::DetachObserver;
    using TSubject<CUIWLEvent>::NotifyObservers;
    using CRisDataProvider::AttachObserver;
    using CRisDataProvider::DetachObserver;
    bool HasObservers() override { return CRisDataProvider::HasObservers(); }

    // The window from template 10101 as a child of the parent; when the
    // parent has a child of that id, the control takes its rectangle.
    virtual int Create(unsigned int id, CWnd* parent, CCmdTarget* target);
    virtual bool SetView(IUIWLView* view);
    virtual bool ResetView();
    virtual bool SetMetaListItem(IRisMetaListItem* item);
    virtual bool SetListCtrl(IRisListCtrl* listCtrl);
    // No reference added.
    virtual IRisListCtrl* GetListCtrl() const;
    // The controller's current list; null without controller or list.
    virtual ref_ptr<IRisList> GetList() const;
    virtual bool IsFirstSelected();
    virtual bool IsLastSelected();
    virtual bool IsMultipleSelection();
    virtual bool GetCurrentSelection(ref_ptr<IRisBase>* item);
    virtual bool GetSelection(RGR<IRisBase>* items);
    virtual int GetSelectionCount();
    virtual bool Open();
    virtual bool OpenAll();
    virtual bool Close();
    virtual bool CloseAll();
    virtual bool Select();
    virtual bool SelectAll();
    virtual bool Unselect();
    virtual bool UnselectAll();
    // Selects the visible roots whose values match every key of the set.
    virtual void SetSelection(const NDcm::CSet& keys);
    virtual bool SetActiveItem(IRisBase* item);
    // The next (or previous) visible sibling of the item.
    virtual bool GetItem(ref_ptr<IRisBase>* out, IRisBase* item, bool next);
    // The next (or previous) selected item.
    virtual bool GetSelectedItem(ref_ptr<IRisBase>* out, IRisBase* item, bool next);
    virtual bool OpenItem(IRisBase* item, bool open);
    // Orders the items by the view's sort keys.
    virtual void Sort(RGR<IRisBase>* items);
    virtual void Sort(RGR<IRisStudy>* items);
    // True while the tree runs a command of the list controller.
    virtual bool IsWorking();
    // Queries the list: with the values the user gives in the query dialog
    // when the view allows it, else with the view's initial query; either
    // way with the view's return keys, and with every filter emptied.
    virtual EQueryError QueryWorklist();

    // Never null once constructed.
    ref_ptr<IUIWLView> GetView() const;
    const ref_ptr<IRisMetaListItem>& GetMetaListItem() const { return m_metaListItem; }
    void SetCaption(const CString& caption);
    CString GetCaption() const;
    int ModifyStyle(unsigned long remove, unsigned long add, unsigned int flags = 0);
    int ModifyStyleEx(unsigned long remove, unsigned long add, unsigned int flags = 0);

    // Set by SetView, cleared when a query command of the controller ends.
    bool IsViewSwitchPending() const { return m_viewSwitchPending; }

    // Sends the control's event of the kind to its observers.
    void SendEvent(int kind, std::intptr_t a = 0, std::intptr_t b = 0);
    void SendEventViewChanged();
    void SendEventSelectionChanged(bool rebuild);
    void SendEventSortOrderChanged();

    CUIWLTreeCtrl* GetTree() const { return m_tree.get(); }
    CUIWLHeaderCtrl* GetHeader() const { return m_header.get(); }
    CUIWLCaption* GetCaptionLine() const { return m_caption.get(); }

    // CRisDataProvider
    bool IsRemoteData() const override;
    bool GetStudySelection(RG<CRisItem>* studies) const override;
    void GetOrderedSeries(RG<CRisItem>* series, const CRisItem& study) const override;
    void GetOrderedImages(RG<CRisItem>* images, const CRisItem& series) const override;
    void GetSelection(RG<CRisItem>* items) const override;
    void SetSelection(const CRisItem& item, int frame, bool multiFrame) override;
    const NDcm::CSequence* GetIconImageSequence(const CRisItem& image) override;
    void QueryForSeries(CRisItem* study) override;
    void QueryForImages(CRisItem* series) override;
    void QueryImageEx(CRisItem* series, const NDcm::CSet& keys) override;
    void EnterViewing() override;

    // The list controller's events (queuegridevents.cpp).
    void OnNotify(const CRRisListEvent& event) override;
    // The current view changed.
    void OnNotify(const CUIWLViewEvent& event) override;
    // Another control (or this one) asks every control on its controller to show a view.
    void OnNotify(const CUIMsgWLSetView& message) override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void AutoPlaceDescendants() override;

    // The caption line fills its band and colours its own controls.
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnSetFocus(CWnd* previous);
    LRESULT OnActivateMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    // Activates the tree and refreshes the headers when another tree was the active one.
    void ActivateTree();
    void UpdateCaptionStatus();
    void RebuildTree();
    // The first meta-list item whose UID is the view's list UID; false when the meta list could not be read.
    bool FindMetaListItem(int errorId, ref_ptr<IRisMetaListItem>* found);
    void OnListLoaded();
    // The items' children in the order the tree shows them (queuegridops.cpp).
    void GetOrderedChildren(RG<CRisItem>* out, const CRisItem& parent) const;
    // The values the user gives in the query dialog, starting from the list's
    // query and the view's query fields; IDOK when the user confirmed them.
    int RunQueryDialog(IRisList& list, NDcm::CSet* query);
    // Sets every filter of the view to its initial values; the folder filter, or null.
    ref_ptr<CUIWLFilter> InitializeFilters();
    // The folders of the list's database session as values of the folder filter.
    static void AddFolderValues(IRisList* list, CUIWLFilter* folders);

    ref_ptr<IUIWLView> m_view;
    ref_ptr<IRisMetaListItem> m_metaListItem;
    ref_ptr<IRisListCtrl> m_listCtrl;
    CCmdTarget* m_target = nullptr;
    std::unique_ptr<CUIWLHeaderCtrl> m_header;
    std::unique_ptr<CUIWLTreeCtrl> m_tree;
    std::unique_ptr<CUIWLCaption> m_caption;
    bool m_viewSwitchPending = false;
};
