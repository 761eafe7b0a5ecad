// CDSASettings: the user's adjustable parameters of one subtraction mask:
// its pixel shift and, for a mask split in two halves, their shifts and line.
#pragma once

#include "pixelvane/transform.h"
#include "platform/geometry.h"

class CDSASettings {
public:
    void SetPixelShift(const NVTransform::CSizeImg& shift) { m_shift = shift; }
    const NVTransform::CSizeImg& GetPixelShift() const { return m_shift; }
    void SetPixelShift1(const NVTransform::CSizeImg& shift) { m_shift1 = shift; }
    const NVTransform::CSizeImg& GetPixelShift1() const { return m_shift1; }
    void SetPixelShift2(const NVTransform::CSizeImg& shift) { m_shift2 = shift; }
    const NVTransform::CSizeImg& GetPixelShift2() const { return m_shift2; }
    // Degenerate: vertical at x = left when left == right, horizontal at
    // y = top when top == bottom.
    void SetSplitLine(const CRect& line) { m_splitLine = line; }
    const CRect& GetSplitLine() const { return m_splitLine; }
    void SetSplit(bool split) { m_split = split; }
    bool HasSplit() const { return m_split; }

private:
    bool m_split = false;
    NVTransform::CSizeImg m_shift;
    NVTransform::CSizeImg m_shift1;
    NVTransform::CSizeImg m_shift2;
    CRect m_splitLine{0, 0, 0, 0};
};
