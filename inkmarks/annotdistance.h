// CAnnotDistance: a line between two points that measures its calibrated
// length (the distance, with optional tick marks at a 1-2-5 physical
// spacing) or along which the viewer shows the pixel values (the profile,
// its ends labelled "1" and "2").
#pragma once

#include "inkmarks/annotimpl.h"
#include "modelcore/quantity.h"

class CAnnotDistance : public CAnnotImpl {
public:
    // A distance, or a profile when asked for one.
    explicit CAnnotDistance(bool profile = false);
    CAnnotDistance(const CAnnotDistance& other);

    ref_ptr<CVAnnot> CreateCopy() override;
    // Vertex 1 less vertex 0, in image pixels.
    NVTransform::CSizeImg GetSizeImg() override;
    // The line profile between the two points rounded down.
    bool ComputeStatistics(CVStatistics* statistics) const override;

    bool IsProfile() const { return GetType() == NVAnnot::TYPE_PROFILE; }
    // The length the latest measurement found; unit 0 when it found none.
    const CQuantity& GetLastLength() const { return m_lastLength; }

    // Ticks at least n screen pixels apart; below 5 none, process-wide.
    static void SetMininiumTickSpacing(int n);
    static int GetMinimumTickSpacing();

protected:
    ~CAnnotDistance() override = default;

    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    // Measures before drawing, so that the ticks follow the length drawn.
    void BeforeDraw() override;
    CRect PlotShape(CDC* dc, bool shadow) override;
    CString Evaluate() const override;

private:
    mutable CQuantity m_lastLength;
};
