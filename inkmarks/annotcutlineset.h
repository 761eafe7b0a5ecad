// CAnnotCutlineset: on a reference image, the lines where the planes of the
// images of one stack of another series cut it, coloured by whether each
// image is shown, active, or the first or last of the stack, optionally
// numbered; dragging the lines scrolls the other series.
#pragma once

#include "basecraft/guid.h"
#include "inkmarks/annotimpl.h"

#include <optional>
#include <vector>

class CDImageStack;

class CAnnotCutlineset : public CAnnotImpl {
public:
    // The stack may be null: a set read back finds its stack by series.
    explicit CAnnotCutlineset(CDImageStack* stack = nullptr);

    // A set is never copied: an empty reference.
    ref_ptr<CVAnnot> CreateCopy() override;
    HICON GetCursor(CPoint point) const override;
    // The whole surface: the lines may have moved anywhere.
    void InvalidateSurface() override;
    // The lines as last drawn, the stack's series and the visibility.
    void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const override;
    // False without a valid series UID; the lines come back at the next drawing.
    bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;
    CString GetDescription() const override { return m_description; }
    CGUID GetSeriesUID() const override { return m_seriesUID; }
    CGUID GetIntersectImageUID(CPoint point) override;
    CGUID StartDrag(CPoint point) override;
    CGUID EndDrag(bool finish) override;
    void SetDesktop(CVDesktop* desktop) override;

    CDImageStack* GetStack() const { return m_stack.get(); }
    int GetCutlineCount() const { return static_cast<int>(m_intersections.size()); }
    // 0 not drawn unless all are, 1 first or last, 2 shown or dragged, 3 active.
    int GetCutlineState(int index) const;
    // The number label of a cutline at the last drawing; empty when none.
    CRect GetLabelRect(int index) const;

protected:
    ~CAnnotCutlineset() override;

    // Drags the window of shown images to the cutline under the mouse.
    void MoveImpl(CSize delta, CPoint from) override;
    // Finds the stack and recomputes the lines for a new image context.
    void BeforeDraw() override;
    CRect PlotShape(CDC* dc, bool shadow) override;

private:
    struct CIntersection {
        CGUID image;
        NVTransform::CPointImg start;
        NVTransform::CPointImg end;
    };
    struct CLabel {
        int number = -1;
        CRect rect;
    };
    // The run of records the mouse drags: width records from current - offset.
    struct CDrag {
        int width = 1;
        int offset = 0;
        int current = 0;
        int Start() const;
    };

    int GetDisplayMode() const;
    bool IsFirstOrLast(int index) const;
    bool IsDrawn(int index) const;
    bool CountsForDrag(int index) const;
    void LayOutLabels(CDC* dc);
    CGUID GetImageUID(int record) const;

    CString m_description;
    CGUID m_seriesUID;
    ref_ptr<CDImageStack> m_stack;
    CVImageContext* m_lastContext = nullptr;
    std::vector<CIntersection> m_intersections;
    std::vector<CLabel> m_labels;
    CVDesktop* m_desktop = nullptr;
    std::optional<CDrag> m_drag;
};
