// CPIArea: the base of every rectangle a thumbnail index draws (studies,
// series, frame groups, cells, headers, summaries and their buttons). An
// area owns its children, keeps its rectangle in content coordinates,
// finds the deepest area under a point, paints its subtree clipped and
// passes commands up to its parent.
#pragma once

#include "platform/ui/uitypes.h"

#include <memory>
#include <vector>

class CDC;
class IPIHost;

// Area kinds, as parents find and remove their children by them.
enum EPIAreaType {
    kAreaFrame = 0,
    kAreaFrameGroup = 1,
    kAreaSeries = 2,
    kAreaStudy = 3,
    kAreaButton = 4,
    kAreaHeader = 5,
    kAreaRoot = 6,
    kAreaSummary = 7,
    kAreaSmallButton = 8,
};

// Mouse key flags of the mouse operations.
constexpr UINT kPIMouseLeft = 0x1;
constexpr UINT kPIMouseRight = 0x2;
constexpr UINT kPIMouseShift = 0x4;
constexpr UINT kPIMouseControl = 0x8;

class CPIArea {
public:
    explicit CPIArea(CPIArea* parent) : m_pParent(parent) {}
    // Tells the host to forget this area, then destroys the children.
    virtual ~CPIArea();
    CPIArea(const CPIArea&) = delete;
    CPIArea& operator=(const CPIArea&) = delete;

    // The control the tree belongs to: the parent's; null without one.
    virtual IPIHost* GetHost() const;
    // Makes again the children that come from the records.
    virtual void Rebuild() {}
    virtual void RemoveAllChildren();
    virtual void OnLButtonDown(UINT, int, int) {}
    virtual void OnLButtonDblClk(UINT, int, int) {}
    virtual void OnLButtonUp(UINT, int, int) {}
    virtual void OnRButtonDown(UINT, int, int) {}
    virtual void OnRButtonUp(UINT, int, int) {}
    virtual void OnMouseMove(UINT, int, int) {}
    // Passed to the parent; dropped at the root.
    virtual void OnCommand(UINT id);
    // The window rectangle of a part that this area answers for (types
    // 1 to 9 of the control's GetAreaRect).
    virtual bool GetAreaRect(int, RECT*) { return false; }
    virtual void Paint(CDC* dc) = 0;
    // Paints over the children.
    virtual void PaintOverlay(CDC*) {}
    virtual int GetType() const = 0;
    // Where the drop marker goes for a drop at the point, width wide, and
    // whether the drop lands after this area's content; cells and frame
    // groups answer.
    virtual CRect GetDropMarkerRect(int, int, int) { return CRect(); }
    virtual bool IsDropAfter(int, int) { return false; }

    CPIArea* GetParent() const { return m_pParent; }
    CPIArea* GetRoot();
    const CRect& GetRect() const { return m_rect; }
    void SetRect(const RECT& rect) { m_rect = rect; }

    // Takes ownership; the child is appended.
    CPIArea* AddChild(std::unique_ptr<CPIArea> child);
    const std::vector<std::unique_ptr<CPIArea>>& GetChildren() const { return m_children; }
    void GetChildren(int type, std::vector<CPIArea*>* out) const;
    CPIArea* FindChild(int type) const;
    CPIArea* FindLastChild(int type) const;
    // Destroys every child of the type, the last first.
    void RemoveChildren(int type);

    // The rectangle in the control's client coordinates: moved back by the
    // scroll position along the layout's direction.
    CRect GetScrolledRect() const;
    // The deepest area under the point (left and top edges inside, right
    // and bottom outside), the first child that holds it winning; null
    // when this area does not hold it.
    CPIArea* HitTest(int x, int y);
    // Repaints the area's place in the window, without erasing.
    void Invalidate();
    void RebuildAndRelayout();
    // Paints itself, then the children, then the overlay; nothing of a
    // subtree whose area misses the clip.
    void PaintTree(CDC* dc, const RECT& clip);

protected:
    CRect m_rect;

private:
    CPIArea* m_pParent;
    std::vector<std::unique_ptr<CPIArea>> m_children;
};
