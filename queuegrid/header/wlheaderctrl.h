// CUIWLHeaderCtrl: the column header strip above the worklist tree. It holds
// one header per RIS item kind, each showing the columns of the view's
// header data for its kind, and shows the one of the kind the tree shows;
// it follows the tree's horizontal scrolling.
#pragma once

#include "basecraft/messages.h"
#include "orderlink/risenums.h"
#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"
#include "platform/ui/headerctrl.h"

#include <memory>
#include <vector>

class CUIQueueGrid;
class CUIWLHeaderCtrl;
class CUIWLTreeCtrl;
class IRisBase;
struct CUIWLEvent;

// The header of one item kind: one leading item, then one item per column of
// the view's header data of that kind.
class CUIWLHeader : public CUIControl<CHeaderCtrl> {
public:
    CUIWLHeader(CUIQueueGrid* grid, CUIWLHeaderCtrl* strip, ERisItem kind);

    // Anchors the header to the strip; builds its items.
    virtual void Setup(int left, int top, int right, int bottom);
    void Rebuild();
    // The columns' total width plus a margin; 0 without the view or its header data.
    int GetContentWidth();
    ERisItem GetKind() const { return m_kind; }

private:
    ERisItem m_kind;
    CUIWLHeaderCtrl* m_strip;
    CUIQueueGrid* m_grid;
};

class CUIWLHeaderCtrl : public CUIControl<CStatic>, public TIObserver<CUIWLEvent> {
public:
    // The kinds of the headers, in the order they are made.
    static constexpr ERisItem kKinds[] = {RIS_ITEM_WORKLISTITEM, RIS_ITEM_PATIENT, RIS_ITEM_STUDY, RIS_ITEM_SERIES,
                                          RIS_ITEM_IMAGE, RIS_ITEM_RESULT, RIS_ITEM_INTERPRETATION};

    CUIWLHeaderCtrl();
    ~CUIWLHeaderCtrl() override;

    // Called by the control once the strip window exists: makes the headers
    // (control id kind + 100, hidden) and attaches to the control's events.
    virtual void Create(CUIQueueGrid* grid, CUIWLTreeCtrl* tree);
    void OnNotify(const CUIWLEvent& event) override;

    // Sizes and rebuilds every header from the view.
    void RefreshHeaders();
    // The strip's layout after a header's columns changed.
    void UpdateLayout(CUIWLHeader* header);
    // Scrolls every header to the offset; -1 keeps the current one.
    void ScrollTo(int offset);
    int GetContentWidth();
    // The header of the item's kind; without an item, of the list's root kind.
    CUIWLHeader* FindHeader(IRisBase* item);
    // Shows the header of the item's kind and hides the others.
    void ShowHeaderFor(IRisBase* item);
    // The header shown; null when none is.
    CUIWLHeader* GetShownHeader() const;
    bool IsQueryRowShown() const { return m_queryRowShown; }

private:
    CUIQueueGrid* m_grid = nullptr;
    CUIWLTreeCtrl* m_tree = nullptr;
    std::vector<std::unique_ptr<CUIWLHeader>> m_headers;
    int m_offset = 0;
    bool m_queryRowShown = true;
    bool m_attached = false;
};
