// CVAnnotCLS: the annotation base between CVAnnot and the concrete
// annotations, whose added slots a cutline set fills (the lines where the
// planes of one image stack cut the image), with the process-wide style of
// the four kinds of cutline.
#pragma once

#include "basecraft/guid.h"
#include "pixelvane/annot.h"

class CDImageStack;
class CVDesktop;

class CVAnnotCLS : public CVAnnot {
public:
    enum ECutlineType : int {
        CUTLINE_NORMAL = 0,
        CUTLINE_FIRST_LAST = 1, // while only the first and last are shown
        CUTLINE_DISPLAYED = 2,  // its image is shown on the desktop
        CUTLINE_ACTIVE = 3,
    };
    struct COLORSTYLE {
        COLORREF color;
        int lineStyle;
    };

    // Slots 33 to 38.
    virtual CString GetDescription() const { return CString(); }
    virtual CGUID GetSeriesUID() const { return CGUID(CString()); }
    // The image whose cutline passes through the screen point; empty when none.
    virtual CGUID GetIntersectImageUID(CPoint point) = 0;
    virtual CGUID StartDrag(CPoint point) = 0;
    virtual CGUID EndDrag(bool commit) = 0;
    virtual void SetDesktop(CVDesktop* desktop) = 0;

    // The set of a stack from the first registered factory that answers.
    static ref_ptr<CVAnnotCLS> CreateInstance(CDImageStack* stack);
    // kind is 0 to 3.
    static COLORSTYLE GetColorStyle(ECutlineType kind);
    static void SetColorStyle(ECutlineType kind, COLORSTYLE style);
    static bool ShowCutlineLabels();
    static void SetShowCutlineLabels(bool show);

protected:
    CVAnnotCLS(const NVAnnot::INFO& info, std::unique_ptr<CSettings> settings) : CVAnnot(info, std::move(settings)) {}
    CVAnnotCLS(const CVAnnotCLS& other) = default;
    ~CVAnnotCLS() override = default;
};
