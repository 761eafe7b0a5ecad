// IVContextLoader: where an image context takes its initial state from (a
// presentation-state group, a PACS view state, the default loader) and the
// sink that stores image contexts. Slot order as the loaders implement it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "pixelvane/transform.h"
#include "platform/cstring.h"
#include "platform/geometry.h"

class CDImage;
class CDLookupTable;
class CDModalityLUT;
class CDWindowLevel;
class CVAnnot;
class CVAnnotCLS;
class CVDisplayedArea;
class CVImageContext;
class CVRenderContext;

class IVContextLoader : public CRefObject {
public:
    virtual CString GetLabel() const = 0;
    virtual CGUID GetStudyUID() const = 0;
    virtual bool LoadRenderContext(CVRenderContext* context, CVDisplayedArea* area, const CDImage* image,
                                   int frame) = 0;
    virtual const CDModalityLUT* LoadModalityLUT(const CDImage* image, int frame) = 0;
    virtual CDWindowLevel LoadWindowLevel(const CDImage* image, int frame) = 0;
    virtual ref_ptr<const CDLookupTable> LoadPresentationTable(const CDImage* image, int frame) = 0;
    virtual void LoadImageAnnots(ref_ptr<CVAnnot>* mask, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>* cutlineSets,
                                 const CDImage* image, int frame, const CVDisplayedArea& area) = 0;
    virtual ref_ptr<CVAnnot> LoadDisplayShutter(const CDImage* image, int frame) = 0;
    // (0, 0): the loader has none.
    virtual NVTransform::CSizeImg GetPixelSpacing(const CDImage* image, int frame) = 0;
    virtual NVTransform::CSizeImg GetUserPixelSpacing(const CDImage* image, int frame) = 0;
    virtual CSize GetPixelAspectRatio(const CDImage* image, int frame) = 0;
    virtual bool SaveImageContexts(const RGR<CVImageContext>& contexts, bool withCutlines) = 0;

    // A new reference to the process-wide default loader: the default
    // presentation-state group, made on first use.
    static ref_ptr<IVContextLoader> GetDefault();
    // Null goes back to the default group.
    static void SetDefault(IVContextLoader* loader);

protected:
    ~IVContextLoader() override = default;
};
