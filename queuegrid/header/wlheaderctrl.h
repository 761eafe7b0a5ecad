// CUIWLHeaderCtrl: the column header strip above the worklist tree. It holds
// one header per RIS item kind, each showing the columns of the view's
// header data for its kind, and shows the one of the kind the tree shows;
// it follows the tree's horizontal scrolling.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "orderlink/risenums.h"
#include "widgetry/wndmove.h"

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/headerctrl.h"

#include <memory>
#include <vector>

class CBitmap;
namespace NDcm {
class CSet;
} // namespace NDcm
class CUIQueueGrid;
class CUIWLColumn;
class CUIWLHeaderData;
class CUIWLHeaderCtrl;
class CUIWLTreeCtrl;
class IRisBase;
class IUIWLView;
struct CUIWLEvent;

// The header of one item kind: one leading item (the tree's indentation),
// then one item per column of the view's header data of that kind. The user
// sizes, moves, sorts by, adds, edits and removes columns here; every change
// is stored in the view at once.
class CUIWLHeader : public CUIControl<CHeaderCtrl> {
public:
    // The commands of the header's menus and its reset button.
    static constexpr UINT kEditColumnId = 10005;
    static constexpr UINT kRemoveColumnId = 10007;
    static constexpr UINT kAddColumnId = 10008;
    static constexpr UINT kExtendedSortId = 10521;
    static constexpr UINT kResetQueryId = 10519;
    // The narrowest a user may make a column.
    static constexpr int kMinColumnWidth = 40;

    CUIWLHeader(CUIQueueGrid* grid, CUIWLHeaderCtrl* strip, ERisItem kind);
    ~CUIWLHeader() override;

    // Anchors the header to the strip, makes the reset button, reads the
    // locale's date separator and builds the items.
    virtual void Setup(int left, int top, int right, int bottom);
    // The items from the view's header data of this kind; none without it.
    void Rebuild();
    // The columns' total width plus a margin (the width cached while a
    // divider is dragged, when set); 0 without the view or its header data.
    int GetContentWidth();
    ERisItem GetKind() const { return m_kind; }

    // The sort mark on the column of the first sort key, and on no other.
    void ShowSortMarks();
    // Item column + 1 from the column, with the bitmap on its right when given.
    void SetItemSortMark(int column, CUIWLColumn* col, CBitmap* bitmap);
    // A click on column i: flips a lone key on it or makes it the (last) key.
    void OnColumnClick(int column);
    void StoreAndRebuild();
    // After columns shrank: scrolls the header left so no empty strip stays
    // right of the content.
    void FitAfterShrink();
    // The tree re-sorted by the view's keys, then the control's sort-order event.
    void Resort();
    // The column the last context menu was opened on; null for none.
    ref_ptr<CUIWLColumn> GetContextColumn();

    // What the tests read: the column carrying the sort mark (-1 none), the
    // context index, the reset button, the locale's date separator.
    int GetSortMarkColumn() const { return m_sortColumn; }
    int GetContextIndex() const { return m_contextIndex; }
    CButton* GetResetButton() const { return m_resetButton.get(); }
    const CString& GetDateSeparator() const { return m_dateSeparator; }
    // The process-wide sort marks: [0] descending (10036), [1] ascending (10035).
    static CBitmap* const* GetSortMarkBitmaps();

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Return in a filter field runs the query row; Delete and "." stay with the field.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Completes the keys with the view's return keys and issues them to the
    // list controller (the view's initial query when it allows no other).
    void RunQuery(const NDcm::CSet& keys);

    DECLARE_MESSAGE_MAP()

protected:
    void OnSetFocus(CWnd* oldWnd);
    void OnRButtonDown(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnEditColumn();
    void OnRemoveColumn();
    void OnAddColumn();
    void OnExtendedSort();
    void OnResetQuery();
    LRESULT OnRunQuery(WPARAM wParam, LPARAM lParam);

private:
    // The notifications of the header items; the result as OnChildNotify returns it.
    bool HandleNotify(UINT code, int item, HDITEMW* data, LRESULT* result);
    ref_ptr<IUIWLView> GetView() const;
    ref_ptr<CUIWLHeaderData> GetHeaderData();
    CUIWLTreeCtrl* GetTree() const;
    void ActivateTree();
    void ClearFilterBuffers();
    void PlaceResetButton();

    ERisItem m_kind;
    CUIWLHeaderCtrl* m_strip;
    CUIQueueGrid* m_grid;
    int m_contextIndex = -1;
    int m_sortColumn = -1;
    int m_cachedWidth = 0;
    // One text buffer per header item (item 0 has none), kept while the item shows it.
    std::vector<std::unique_ptr<wchar_t[]>> m_filterBuffers;
    std::unique_ptr<CUIControl<CButton>> m_resetButton;
    CString m_dateSeparator;
};

class CUIWLHeaderCtrl : public CUIControl<CStatic>, public TIObserver<CUIWLEvent> {
public:
    // The kinds of the headers, in the order they are made.
    static constexpr ERisItem kKinds[] = {RIS_ITEM_WORKLISTITEM, RIS_ITEM_PATIENT, RIS_ITEM_STUDY, RIS_ITEM_SERIES,
                                          RIS_ITEM_IMAGE, RIS_ITEM_RESULT, RIS_ITEM_INTERPRETATION};

    CUIWLHeaderCtrl();
    ~CUIWLHeaderCtrl() override;

    // Called by the control once the strip window exists: reads whether the
    // query row shows ("ColumnHeaderQueryShow" under "Worklists"; without it
    // the strip is half as high), makes the headers (control id kind + 100,
    // hidden) and attaches to the control's events.
    virtual void Create(CUIQueueGrid* grid, CUIWLTreeCtrl* tree);
    void OnNotify(const CUIWLEvent& event) override;

    // Sizes and rebuilds every header from the view; the root kind's header
    // gets the query row when it shows.
    void RefreshHeaders();
    // The strip's layout after a header's columns changed.
    void UpdateLayout(CUIWLHeader* header);
    // Scrolls every header to the offset; -1 keeps the current one.
    void ScrollTo(int offset);
    int GetContentWidth();
    int GetOffset() const { return m_offset; }
    // The header of the item's kind; without an item, of the list's root kind.
    CUIWLHeader* FindHeader(IRisBase* item);
    // Shows the header of the item's kind and hides the others.
    void ShowHeaderFor(IRisBase* item);
    // The header shown; null when none is.
    CUIWLHeader* GetShownHeader() const;
    const std::vector<std::unique_ptr<CUIWLHeader>>& GetHeaders() const { return m_headers; }
    bool IsQueryRowShown() const { return m_queryRowShown; }
    CUIQueueGrid* GetGrid() const { return m_grid; }
    CUIWLTreeCtrl* GetTree() const { return m_tree; }

private:
    // The tree's width from the content, the headers at the tree's clamped offset.
    void FollowTree();

    CUIQueueGrid* m_grid = nullptr;
    CUIWLTreeCtrl* m_tree = nullptr;
    std::vector<std::unique_ptr<CUIWLHeader>> m_headers;
    int m_offset = 0;
    bool m_queryRowShown = true;
    bool m_attached = false;
};
