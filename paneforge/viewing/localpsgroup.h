// CLocalPresentationStateGroupOstrel: the context loader that gives image
// contexts the annotations and display shutter that version 5.1 kept inside
// the image's private tags. One instance serves the whole process; it holds
// no presentation states and is never saved.
#pragma once

#include "pixelvane/psgroup.h"

class CLocalPresentationStateGroupOstrel : public CVPresentationStateGroup {
public:
    // The process's instance, made on first use.
    static ref_ptr<CLocalPresentationStateGroupOstrel> GetInstance();

    // The frame's legacy annotations; the last shutter among them goes to
    // the shutter argument (left alone when there is none), the others to
    // the list; no cutline sets.
    void LoadImageAnnots(ref_ptr<CVAnnot>* shutter, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>* cutlineSets,
                         const CDImage* image, int frame, const CVDisplayedArea& area) override;

protected:
    CLocalPresentationStateGroupOstrel();
    ~CLocalPresentationStateGroupOstrel() override;
};
