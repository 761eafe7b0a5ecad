/*
 * Labels a cross with the value of the surface pixel below vertex 0. Evaluate works the label out
 * from the current position and surface, so a stored probe needs no more than its anchor and
 * private attributes to be restored.
 */
#include "inkmarks/annotprobe.h"

#include "inkmarks/annottags.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"
#include "tagstream/set.h"

#include <cmath>

namespace {

const NVAnnot::INFO kProbeInfo{NVAnnot::TYPE_PROBE, 123, true, false};

CString Decimal(unsigned value) {
    CString text;
    text.Format(L"%u", value);
    return text;
}

} // namespace

CAnnotProbe::CAnnotProbe() : CAnnotText(kProbeInfo, CMenuMask::FromBits(NVAnnot::kMenuProbe)) {
    GetVertex(0).SetType(NAnnot::VX_CROSS);
}

ref_ptr<CVAnnot> CAnnotProbe::CreateCopy() { return ref_ptr<CVAnnot>(new CAnnotProbe(*this)); }

CString CAnnotProbe::Evaluate() const {
    const NVTransform::CPointImg p = GetImagePosition(0);
    CVSurface* surface = GetSurface();
    double value = 0;
    bool colour = false;
    // The range tests come before the casts because converting a NaN or an oversized double to int
    // is undefined. Rounding down matters left of and above the image: -0.5 becomes -1, where a
    // plain cast would give 0 and name the first column or row.
    if (!surface || !std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > INT_MAX ||
        std::fabs(p.y) > INT_MAX ||
        !surface->GetPixelValue(&value, &colour, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))))
        return L"-";
    if (colour) {
        // The colour comes packed in one number, lowest byte first: 0x332211 fills %1 with 17, %2
        // with 34 and %3 with 51. The inserted digits hold no percent sign, so a later replacement
        // cannot hit them.
        const unsigned v = static_cast<unsigned>(static_cast<long long>(value));
        CString text = NVLanguageTable::GetString(LE_RGB);
        text.Replace(L"%1", Decimal(v & 0xFF));
        text.Replace(L"%2", Decimal((v >> 8) & 0xFF));
        text.Replace(L"%3", Decimal((v >> 16) & 0xFF));
        return text;
    }
    CString text;
    text.Format(L"%lg", value);
    return text;
}

void CAnnotProbe::WriteTo(NDcm::CSet* item, const CVOrient&, bool resolveModifier) const {
    const NVTransform::CPointImg anchor = GetImagePosition(0);
    item->InsertValue(NAnnot::tagAnchorPoint, RG<double>{anchor.x, anchor.y});
    item->InsertValue(NAnnot::tagUnformattedTextValue, GetText());
    item->InsertValue(NAnnot::tagAnchorPointVisibility, L"Y");
    item->InsertValue(NAnnot::tagAnchorPointAnnotationUnits, L"PIXEL");
    WritePrivateTagsTo(item, resolveModifier);
}

bool CAnnotProbe::ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    // The stored text is not read: the probe measures again.
    SetImagePosition(0, ReadPoint(item, NAnnot::tagAnchorPoint, NAnnot::tagAnchorPointAnnotationUnits, area));
    ReadPrivateTagsFrom(item);
    // Comes last, so that setting the position and attributes above does not leave a freshly read
    // probe marked as modified.
    SetModifiedFlag(false);
    return true;
}
