/*
 * Gathers what a point can grab in three tiers, image annotations, cutline sets and the shutter,
 * where a later tier is searched only while the list is still empty. GetClosestAnnot then picks
 * one entry by distance and access time, and relies on the list's order for a full tie.
 */
#include "pixelvane/annotgrab.h"

#include "pixelvane/annotcls.h"
#include "pixelvane/imagecontext.h"

namespace NVAnnot {

void GetAnnotsWithinGrab(const CVImageContext* context, RG<CVAnnotDistance>* out, CPoint point, UINT grab) {
    out->RemoveAll();
    if (!context) return;
    auto within = [&](CVAnnot* annot) {
        if (!annot->IsVisible()) return;
        const UINT d = annot->GetDistanceSquare(point);
        // Strictly nearer: with grab 25 a squared distance of 24 is taken and 25 is not, while the
        // shutter below is taken at 25.
        if (d < grab) out->Add({ref_ptr<CVAnnot>(annot), d});
    };
    if (context->GetShowImageAnnots()) {
        const RGR<CVAnnot>& annots = context->GetImageAnnots();
        // Backwards, so the topmost annotation comes first and wins a full tie in GetClosestAnnot.
        for (int i = annots.GetSize() - 1; i >= 0; --i) within(annots[i]);
    }
    if (out->IsEmpty() && context->GetCutlinesShow() != CUTLINES_NONE) {
        const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
        for (int i = 0; i < sets.GetSize(); ++i) within(sets[i]);
    }
    if (out->IsEmpty()) {
        // A shutter's edge is thin: the grab distance itself still takes it.
        CVAnnot* shutter = context->GetShutter();
        if (shutter && shutter->IsVisible()) {
            const UINT d = shutter->GetDistanceSquare(point);
            if (d <= grab) out->Add({ref_ptr<CVAnnot>(shutter), d});
        }
    }
}

ref_ptr<CVAnnot> GetClosestAnnot(const RG<CVAnnotDistance>& found) {
    const CVAnnotDistance* best = nullptr;
    for (const CVAnnotDistance& d : found) {
        if (!best || d.distance < best->distance ||
            (d.distance == best->distance && d.annot->GetLastAccessTime() > best->annot->GetLastAccessTime()))
            best = &d;
    }
    return best ? best->annot : ref_ptr<CVAnnot>();
}

} // namespace NVAnnot
