// CPacsRepairPR: makes a presentation state that a PACS wrote usable by a
// presentation-state group: missing study and series UIDs, the displayed
// area, the modality and presentation LUT modules taken from the image it
// belongs to, and its text objects rewritten as the engine writes them.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CDImage;
class CDPresentationState;
class CVAnnot;
namespace NDcm {
class CSequence;
class CSet;
class CTag;
} // namespace NDcm

class CPacsRepairPR {
public:
    // Neither object is owned; the presentation state changes in place.
    CPacsRepairPR(CDPresentationState* presentationState, const CDImage* image);

    // False only when the displayed area cannot be written; the UID repairs
    // made before stay.
    bool DoRepair();

    // An annotation from one Text Object item, centred; null when the item
    // gives none.
    static ref_ptr<CVAnnot> CreateTextAnnot(const NDcm::CSet& textObjectItem);

    // The series UID a repaired state without one gets: derived from the
    // study UID and the content label, so that states of one study and one
    // label share a series. Empty when either is empty.
    static CString DeriveSeriesUID(const CString& studyUID, const CString& label);

private:
    bool CopyDcmTag(NDcm::CTag presentationStateTag, NDcm::CTag imageTag);
    bool InsertDisplayedArea();
    bool InsertModalityLUTModule();
    bool InsertPresentationLUTModule();
    bool RepairAnnots();
    bool RepairTextAnnots(NDcm::CSet* graphicAnnotationItem, const NDcm::CSequence& textObjects);

    CDPresentationState* m_ps;
    const CDImage* m_image;
};
