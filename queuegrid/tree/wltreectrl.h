// CUIWLTreeCtrl: the multi-column tree of a worklist control. It shows the
// RIS items of the control's list (one counted reference per tree item),
// keeps every level sorted by the view's keys, follows the list's changes,
// shows the wait dialog of running RIS commands, and guards every operation
// with its own re-entrant lock.
//
// Choices where the behaviour is not fixed elsewhere: without a view the
// sort-value comparison of a changed item is skipped (the item keeps its
// row); SetLockWaitForTest shortens the user operations' wait for the lock.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/synchronizable.h"
#include "orderlink/risbase.h"
#include "queuegrid/tree/wlmsgactivate.h"
#include "queuegrid/tree/wltreectrlex.h"
#include "widgetry/acceltranslator.h"

#include <memory>
#include <vector>

class CCmdTarget;
class CFont;
class CGUID;
class CGCmdState;
class CImageList;
class CRRisListEvent;
struct CRRisSelection;
class CUIQueueGrid;
class CUIWLFilter;
class CUIWLFont;
class CDC;
class CGKey;
class CMenu;
class CUIWLHeaderCtrl;
class CUIWLHeaderData;
class CUIWLToolTip;
class CUIWLWaitDlg;
class IRisList;
class IRisListCtrl;
class IUIWLView;
struct CUIWLEvent;
struct CWLSortInfo;
template <class T>
class RG;
template <class T>
class RGR;
namespace NDcm {
class CSet;
}

// The change records of a list event split into what to add, remove and
// replace (old and new in parallel); pointer identity decides membership.
struct CUIWLChanges {
    std::vector<ref_ptr<IRisBase>> added;
    std::vector<ref_ptr<IRisBase>> removed;
    std::vector<ref_ptr<IRisBase>> oldChanged;
    std::vector<ref_ptr<IRisBase>> newChanged;
};

class CUIWLTreeCtrl : public CUITreeCtrlEx,
                      public TIObserver<CUIWLEvent>,
                      public CUIAccelTranslator,
                      public TIObserver<CUIWLMsgActivate>,
                      public CSynchronizable {
public:
    CUIWLTreeCtrl();
    ~CUIWLTreeCtrl() override;

    // Binding (the owner's OnInitDialog): subclasses the owner's control 231
    // and builds the root level.
    void Attach(CUIQueueGrid* owner, CUIWLHeaderCtrl* header);
    void SetCommandTarget(CCmdTarget* target) { m_pCmdTarget = target; }
    CUIQueueGrid* GetOwner() const { return m_pOwner; }

    // Item model.
    ref_ptr<IRisBase> GetItemRef(HTREEITEM item);
    bool SetItemRef(HTREEITEM item, const ref_ptr<IRisBase>& ris);
    ERisItem GetRootKind();
    // A record for inserting the item; its parameter holds a new reference
    // that the tree item takes over (ReleaseItemRecord gives it back when the
    // record is not inserted).
    static TVITEMW MakeItemRecord(const ref_ptr<IRisBase>& ris);
    static void ReleaseItemRecord(TVITEMW& record);
    static int GetStateIcon(ERisItem kind, bool expanded);
    void UpdateItemIcon(HTREEITEM item);
    static CString GetItemIdentifier(const IRisBase* ris);
    CString GetItemIdentifier(HTREEITEM item);
    HTREEITEM InsertRisItem(HTREEITEM parent, const ref_ptr<IRisBase>& ris);
    bool InsertItemBatch(HTREEITEM parent, std::vector<TVITEMW>& records);
    void DeleteItemKeepSelection(HTREEITEM item);
    bool SetItemChildren(HTREEITEM item, int count);
    void CollapseAndClear(HTREEITEM item);
    HTREEITEM GetNextVisibleSibling(HTREEITEM item);
    HTREEITEM GetPrevVisibleSibling(HTREEITEM item);
    HTREEITEM FindItemByIdentifier(const CString& identifier, HTREEITEM parent);
    HTREEITEM FindStudyItem(const CGUID& studyKey);
    HTREEITEM FindChildByUID(HTREEITEM parent, const CGUID& uid);
    HTREEITEM FindImageByUID(HTREEITEM parent, const CGUID& uid);
    bool PassesFilters(IUIWLView* view, const RGR<CUIWLFilter>& filters, const ref_ptr<IRisBase>& ris, bool update);
    bool IsUpToDate();
    // Deletes every item and forgets the anchor.
    void ClearAll();

    // Rebuilding, list updates and commands.
    void Rebuild(bool updateFilters);
    bool ProcessItems(const CRRisListEvent& event);
    bool AddRisItem(const ref_ptr<IRisBase>& ris, HTREEITEM parent, HTREEITEM* out);
    bool RemoveRisItem(const ref_ptr<IRisBase>& ris, HTREEITEM parent, bool notify);
    bool ChangeChildItem(const ref_ptr<IRisBase>& oldItem, const ref_ptr<IRisBase>& newItem, HTREEITEM parent);
    bool ChangeRisItem(HTREEITEM root, const ref_ptr<IRisBase>& newItem, bool* changed);
    static CUIWLChanges SplitChanges(const CRRisListEvent& event);
    bool IsProcessingCommand();
    void CommandStart(long id, const CGCmdState* state);
    void CommandUpdate(long id, const CGCmdState* state);
    void CommandEnd(const CGCmdState* state);
    CUIWLWaitDlg* GetWaitDlg() const { return m_pWaitDlg.get(); }

    // Expansion and child queries (wltreeexpand.cpp). Children are loaded
    // from the RIS layer when an item first expands.
    bool Open();
    bool OpenAll();
    bool Close();
    bool CloseAll();
    bool OpenItem(IRisBase* ris, bool open);
    // The Series Instance UIDs of the study's children (SOP Instance UIDs of
    // the series' children) in tree order; children the RIS item already
    // holds are inserted first, nothing is queried.
    void GetOrderedSeries(RG<CGUID>* uids, const CGUID& studyKey);
    void GetOrderedImages(RG<CGUID>* uids, const CGUID& studyKey, const CGUID& seriesUid);

    // Selection and activation.
    bool IsFirstSelected();
    bool IsLastSelected();
    bool IsMultipleSelection();
    bool GetSelection(RGR<IRisBase>* items);
    int GetSelectionCount();
    // The studies of the selection: a selected patient or worklist item
    // gives its (loaded) studies, any other item its study ancestors.
    bool GetStudySelection(RGR<IRisBase>* studies);
    bool GetItem(ref_ptr<IRisBase>* out, IRisBase* ris, bool next);
    bool GetSelectedItem(ref_ptr<IRisBase>* out, IRisBase* ris, bool next);
    void SetSelection(const CGUID& studyKey, const CGUID& seriesUid, const CGUID& sopInstanceUid);
    void SetSelection(const NDcm::CSet& keys);
    bool SetActiveItem(IRisBase* ris);
    bool Select();
    bool SelectAll();
    bool Unselect();
    bool UnselectAll();
    // The tree's anchor (and the platform's).
    void SetAnchorItem(HTREEITEM item);
    HTREEITEM GetAnchor() const { return m_hAnchor; }
    bool IsActiveTree() const;
    static CUIWLTreeCtrl* GetActiveTree();
    void Activate();
    void SaveSelectionState(HTREEITEM item, UINT action);
    void RestoreSelectionState(bool keepExpansion);
    void SelectFirstVisible();
    void ExpandItem(HTREEITEM item);
    // The RIS item of the single selected item: the caret item when it is
    // selected, else the only selected one; false when there is none.
    bool GetCurrentSelection(ref_ptr<IRisBase>* item);

    // Sorting.
    void SortItemRecords(std::vector<TVITEMW>& records);
    void Sort(std::vector<ref_ptr<IRisBase>>& items);
    const std::vector<CWLSortInfo>& GetRootSortKeys() const { return m_rootSortKeys; }
    static const std::vector<CWLSortInfo>& GetIdentityKeys();
    // The root level again in the order of the view's keys for it: sorted
    // in place when the keys changed, reversed when only the primary
    // direction did, else rebuilt.
    void Resort();
    void ResortAndNotify();
    void SwapItems(HTREEITEM first, HTREEITEM second);
    // "Sort%d" values: "0x%08X %d" (tag, 1 ascending).
    static bool ReadSortKey(CGKey& key, int index, CWLSortInfo* info);
    static bool WriteSortKey(CGKey& key, int index, const CWLSortInfo& info);

    // Drawing.
    // The single platform column's width (the header's content width).
    void SetTreeWidth(int width);
    // The width the widest display text of the tag needs among the visible
    // rows of the kind (children of rows of other kinds included), in the
    // rows' fonts, plus 20; 0 when no row shows a text for it.
    int GetColumnContentWidth(ERisItem kind, unsigned long tag);
    // Keeps the horizontal offset inside the content and returns it.
    int ClampHorizontalScroll();
    // The text of a cell: the column's template formatted, or the display
    // string of its tag; empty for a missing value or a column beyond the last.
    static CString GetCellText(const IRisBase& ris, const CUIWLHeaderData& header, int column);

    void OnNotify(const CUIWLEvent& event) override;
    void OnNotify(const CUIWLMsgActivate& message) override;

    // Platform overrides.
    COLORREF GetBkColor() override;
    void PickItemBkgnd(SECListPaintContext& ctx) override;
    void PickIconBkgnd(SECListPaintContext& ctx) override;
    void PickTextColors(SECListPaintContext& ctx) override;
    void PickTextFont(SECListPaintContext& ctx) override;
    void MeasureSubItem(SECListPaintContext& ctx, int& height) override;
    void DrawInvalidItems(SECListPaintContext& ctx) override;
    void DrawItem(SECListPaintContext& ctx) override;
    void DrawSubItemText(SECListPaintContext& ctx) override;
    void NotifySelChanged(HTREEITEM oldItem, HTREEITEM newItem, UINT action) override;
    int CompareItem(HTREEITEM a, HTREEITEM b) override;
    BOOL NotifyItemExpanding(HTREEITEM item, UINT action) override;
    void NotifyItemExpanded(HTREEITEM item, UINT action) override;
    void NotifyParent_DeleteItem(HTREEITEM item, LPARAM param) override;
    virtual void DrawCell(SECListPaintContext& ctx, IRisBase* ris, CUIWLHeaderData* header);
    void OnReturnKeyPressed() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Mouse, keyboard and type-ahead search (wltreeinput.cpp, wltreesearch.cpp).
    // Busy: a RIS command runs or the tree does not show the current query.
    bool IsBusy();
    // A busy tree answers input with the warning beep (true) and nothing else.
    bool BeepWhenBusy();
    // Shows the search tip with "text..." under the item at the tag's
    // column; an empty text hides it.
    void ShowSearchTip(const CString& text, HTREEITEM item, unsigned long tag);
    const CString& GetSearchText() const { return m_searchText; }
    CUIWLToolTip* GetSearchTip() const { return m_pSearchTip.get(); }
    // The private message that fires the selected item's value of a tag
    // (lParam) as a timer event.
    static constexpr UINT kSelectedValueMessage = WM_USER + 0x500;
    static constexpr UINT_PTR kSearchTipTimer = 1;
    static constexpr UINT_PTR kDragTimer = 2;

    // How long user operations wait for the lock; the item updates wait longer.
    void SetLockWaitForTest(COstrelTick wait, COstrelTick updateWait);

    DECLARE_MESSAGE_MAP()

protected:
    void OnSetFocus(CWnd* oldWnd);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnTimer(UINT_PTR id);
    void OnHScroll(UINT code, UINT position, CWnd* bar);
    void OnVScroll(UINT code, UINT position, CWnd* bar);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnCancelMode();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    void OnContextMenu(CWnd* wnd, CPoint point);
    LRESULT OnSelectedValueMessage(WPARAM wParam, LPARAM lParam);

private:
    class CLock;
    class CRedrawGuard;

    bool IsUpdating() const { return m_bUpdating; }
    void InvalidateItem(HTREEITEM item);
    ref_ptr<IRisList> OwnerList();
    IRisListCtrl* OwnerListCtrl();
    void SendOwnerEvent(int kind);
    void SendSelectionChanged(bool rebuild);
    static void ForgetActiveTree();
    HTREEITEM FindChildHolding(HTREEITEM parent, const IRisBase* ris, bool deep);
    void UnselectAllItems();
    // Forgets the anchor, the top row and the expanded and selected identifiers.
    void ForgetSharedState(CRRisSelection& shared);
    // Unselects the item's selected descendants, recording each when asked.
    void UnselectDescendants(HTREEITEM item, bool record);
    void SelectSingleItem(HTREEITEM item);
    bool ItemMatches(HTREEITEM item, const NDcm::CSet& keys);
    // The loaders of the expanded item's children (a RIS result code).
    long QueryWorklistItemChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris);
    long QueryPatientChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris);
    long QueryStudyChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris);
    long QuerySeriesChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris);
    long QueryResultChildren(HTREEITEM item, const ref_ptr<IRisBase>& ris);
    void InsertStudyChildren(IRisBase* study, HTREEITEM item);
    void InsertSeriesImages(IRisBase* series, HTREEITEM item);
    // Selects the range from the pressed item to the row under the point,
    // scrolling (and timing) when the point lies above or below the rows.
    void DragSelect(CPoint point);
    // The indentation of the item's level in content pixels; -1 when the view has no header data for it.
    int GetLevelIndentation(HTREEITEM item);
    void CollapseAllRoots();
    // SwapItems for a caller that holds the tree's lock.
    void SwapItemsLocked(HTREEITEM first, HTREEITEM second);
    void CollectExpanded(HTREEITEM item, RG<CString>& out);
    void ShowWaitDlg(long id, const CGCmdState* state);
    void DestroyWaitDlg();
    void EnableTreeAndHeader(bool enable);
    void RedrawAll();
    ref_ptr<IUIWLView> GetView();
    // The row's font made from the view's font for the item (the tree keeps
    // the last one made); null when the view gives none.
    CFont* MakeItemFont(const ref_ptr<IRisBase>& ris, CDC* dc);
    ref_ptr<CUIWLFont> GetRowFont(const SECListPaintContext& ctx);
    // The widest text plus margin of the tag among the visible siblings from
    // first on that are of the kind, and the children of the others.
    int MeasureContent(HTREEITEM first, ERisItem kind, unsigned long tag, CDC& dc);

    int m_nShownQueryNumber = -1;
    bool m_bProcessingCommand = false;
    std::unique_ptr<CUIWLWaitDlg> m_pWaitDlg;
    std::unique_ptr<CUIWLToolTip> m_pSearchTip;
    CCmdTarget* m_pCmdTarget = nullptr;
    std::unique_ptr<CImageList> m_stateImages;
    CUIQueueGrid* m_pOwner = nullptr;
    CUIWLHeaderCtrl* m_pHeader = nullptr;
    std::unique_ptr<CFont> m_pItemFont;
    HTREEITEM m_hAnchor = nullptr;
    int m_nHorzOffset = 0;
    HTREEITEM m_hPressed = nullptr;
    bool m_bUpdating = false;
    CString m_topIdentifier;
    std::vector<CWLSortInfo> m_rootSortKeys;
    CString m_searchText;
    int m_nWheelRemainder = 0;
    COstrelTick m_updateTimeout = COstrelTick(60000);
    bool m_bAttachedToOwner = false;
};
