// CRangeBar: a vertical bar that shows a window (a range of pixel values)
// as a raised block on a labelled value scale, with the window's palette
// colour LUT inside the block. Dragging the block's upper third moves its
// upper end, the middle third the whole block, the lower third its lower
// end; every step is told to the IChangeWindow sink.
#pragma once

#include "toolsuite/controls/palettebar.h"

#include "platform/ui/wnd.h"
#include "widgetry/wndmove.h"

#include <memory>

class IChangeWindow {
public:
    // start: the first step of a change.
    virtual void ChangeWindow(double centre, double width, bool start) = 0;

protected:
    ~IChangeWindow() = default;
};

class CRangeBar : public CUIControl<CWnd> {
public:
    // What a drag moves.
    enum EDrag : int { DRAG_NONE = 0, DRAG_UPPER = 1, DRAG_RANGE = 2, DRAG_LOWER = 3 };

    CRangeBar();
    ~CRangeBar() override;

    // False, the sink not kept, when the window cannot be made.
    bool Create(IChangeWindow* sink, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The fixed scale, stored as floor(min) to ceil(max).
    void SetScale(double min, double max);
    // On: the scale runs over the range in steps of 100.
    void SetAutoScale(bool autoScale);
    // A lower end at or above the upper one gives way by 1: the end dragged keeps its place.
    void SetRange(double lower, double upper, bool notify);
    void SetPaletteColorLUT(const CDPaletteColorLUT* lut);

    bool IsAutoScale() const { return m_autoScale; }
    double GetScaleMin() const { return m_scaleMin; }
    double GetScaleMax() const { return m_scaleMax; }
    double GetRangeLower() const { return m_lower; }
    double GetRangeUpper() const { return m_upper; }
    const CDPaletteColorLUT* GetPaletteColorLUT() const { return m_lut.get(); }
    int GetDragMode() const { return m_dragMode; }

    // The geometry for a client rectangle, at the bar's monitor scale: the
    // sunken bar, the block of the range (empty when it would have no
    // height) and the area of the tick marks and labels.
    CRect GetBarRect(const CRect& client) const;
    CRect GetRangeRect(const CRect& client) const;
    CRect GetScaleArea(const CRect& client) const;
    // The upper and lower end of the scale shown.
    double GetScaleTop() const;
    double GetScaleBottom() const;
    // Label i of 0 .. tick count, from the top.
    CString GetLabelText(int index) const;
    int GetTickCount() const { return m_tickCount; }

    // The picture of the bar for a client rectangle.
    void Paint(CDC* dc, const CRect& client) const;

protected:
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    double GetSpan() const;
    // A pixel length at the bar's monitor scale, truncated.
    int Scaled(int pixels) const;
    void NotifyChange(bool start);

    bool m_autoScale = true;
    double m_scaleMin = 0;
    double m_scaleMax = 0;
    double m_lower = 0;
    double m_upper = 0;
    ref_ptr<const CDPaletteColorLUT> m_lut;
    std::unique_ptr<CPaletteBar> m_painter;
    int m_tickCount = 10;
    CPoint m_lastPoint;
    int m_dragMode = DRAG_NONE;
    IChangeWindow* m_sink = nullptr;
};
