// CAnnotPoint: a fixed cross that marks a place other code chose. It
// cannot be dragged, shows no cursor and is stored as a POINT graphic.
#pragma once

#include "inkmarks/annotimpl.h"

class CAnnotPoint : public CAnnotImpl {
public:
    CAnnotPoint();
    CAnnotPoint(const CAnnotPoint&) = default;

    ref_ptr<CVAnnot> CreateCopy() override;
    HICON GetCursor(CPoint) const override { return nullptr; }

protected:
    ~CAnnotPoint() override = default;

    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
};
