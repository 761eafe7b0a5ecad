// NAnnot::CFactory: the annotation library's one factory of the display
// engine: every annotation type mapped to its class, and the rules by which
// stored graphic and text items, display shutters and the older versions'
// legacy marks become annotations. It registers itself when the library is
// loaded.
#pragma once

#include "pixelvane/annot.h"

namespace NAnnot {

class CFactory : public NVAnnot::CFactory {
public:
    CFactory() = default;
    virtual ~CFactory() = default;

    // Null for type 12 and any type without a class.
    ref_ptr<CVAnnot> CreateInstance(NVAnnot::EType type, NVAnnot::EROIType role) override;
    ref_ptr<CVAnnotCLS> CreateCLSInstance(CDImageStack* stack) override;
    // One item of a presentation state's graphic or text objects; null when
    // the item does not read.
    ref_ptr<CVAnnot> CreateAnnotFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;
    // The display shutter of the object; null without a shape that reads.
    ref_ptr<CVAnnot> CreateShutterFrom(const CDDicomIOD* iod) override;
    // The legacy marks of one frame, appended; always true.
    bool CreateAnnotsFromLegacyImage(CDImage* image, int frame, RGR<CVAnnot>* annots) override;
};

} // namespace NAnnot

// Linking against it makes sure the annotation library, and so its factory,
// is loaded; it does nothing itself.
void RegisterAnnotFactory();
