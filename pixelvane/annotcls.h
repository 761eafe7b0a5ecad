// CVAnnotCLS: a cutline set, the lines where the planes of one image stack
// cut the image, as an annotation. Its slots continue those of CVAnnot; the
// drawing and the factory come with the annotation library.
#pragma once

#include "basecraft/guid.h"
#include "pixelvane/annot.h"

class CDImageStack;
class CVDesktop;

class CVAnnotCLS : public CVAnnot {
public:
    // Slots 33 to 38.
    virtual CString GetDescription() const { return CString(); }
    virtual CGUID GetSeriesUID() const { return CGUID(CString()); }
    virtual CGUID GetIntersectImageUID(CPoint point) = 0;
    virtual CGUID StartDrag(CPoint point) = 0;
    virtual CGUID EndDrag(bool commit) = 0;
    virtual void SetDesktop(CVDesktop* desktop) = 0;

    // The set of a stack, made by the registered annotation factory; empty
    // while none is registered.
    static ref_ptr<CVAnnotCLS> CreateInstance(CDImageStack* stack);
    using FCreate = ref_ptr<CVAnnotCLS> (*)(CDImageStack* stack);
    // Where CreateInstance turns until the factory registry exists.
    static void SetFactory(FCreate create);

protected:
    ~CVAnnotCLS() override = default;
};
