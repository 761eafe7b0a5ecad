/*
 * Builds the one process-wide group that reads an image frame's legacy annotations through the
 * annotation factory and sorts them into a single shutter and a list of all others.
 */
#include "paneforge/viewing/localpsgroup.h"

#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"

ref_ptr<CLocalPresentationStateGroupOstrel> CLocalPresentationStateGroupOstrel::GetInstance() {
    // The static reference keeps the group alive however many callers take and drop theirs.
    static const ref_ptr<CLocalPresentationStateGroupOstrel> instance(new CLocalPresentationStateGroupOstrel);
    return instance;
}

CLocalPresentationStateGroupOstrel::CLocalPresentationStateGroupOstrel()
    : CVPresentationStateGroup(CGUID(CString(L"5.1")), L"<Lumivue 5.1>", L"Ostrel PSG", CString()) {
    m_unchanged = true;
}

CLocalPresentationStateGroupOstrel::~CLocalPresentationStateGroupOstrel() = default;

void CLocalPresentationStateGroupOstrel::LoadImageAnnots(ref_ptr<CVAnnot>* shutter, RGR<CVAnnot>* annots,
                                                        RGR<CVAnnotCLS>* cutlineSets, const CDImage* image, int frame,
                                                        const CVDisplayedArea&) {
    // Both lists are emptied before the factory runs, so a frame without legacy annotations
    // returns empty lists, not a previous frame's entries.
    annots->RemoveAll();
    cutlineSets->RemoveAll();
    RGR<CVAnnot> legacy;
    NVAnnot::CFactory::CreateAnnotsFromLegacy(const_cast<CDImage*>(image), frame, &legacy);
    for (const ref_ptr<CVAnnot>& annot : legacy) {
        if (!annot) continue;
        if (annot->IsShutter())
            *shutter = annot;
        else
            annots->Add(annot.get());
    }
}
