#include "pixelvane/contextloader.h"

#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"

#include <mutex>

namespace {

// The image's own attributes: its modality transform, its first stored
// window (else automatic), its pixel spacing and aspect ratio.
class CImageAttributesLoader : public IVContextLoader {
public:
    CString GetLabel() const override { return CString(); }
    CGUID GetStudyUID() const override { return CGUID(CString(L"0.0")); }
    bool LoadRenderContext(CVRenderContext*, CVDisplayedArea*, const CDImage*, int) override { return true; }
    const CDModalityLUT* LoadModalityLUT(const CDImage* image, int) override {
        return image ? &image->GetModalityLUT() : nullptr;
    }
    CDWindowLevel LoadWindowLevel(const CDImage* image, int) override {
        if (image && image->GetWindowLevelCount() > 0) return image->GetWindowLevel(0);
        return CDWindowLevel(WT_AUTO);
    }
    ref_ptr<const CDLookupTable> LoadPresentationTable(const CDImage*, int) override { return {}; }
    void LoadImageAnnots(ref_ptr<CVAnnot>*, RGR<CVAnnot>* annots, RGR<CVAnnotCLS>* cutlineSets, const CDImage*, int,
                         const CVDisplayedArea&) override {
        annots->RemoveAll();
        cutlineSets->RemoveAll();
    }
    ref_ptr<CVAnnot> LoadDisplayShutter(const CDImage*, int) override { return {}; }
    NVTransform::CSizeImg GetPixelSpacing(const CDImage* image, int) override {
        double x = 0, y = 0;
        if (image && image->GetPixelSpacing(&x, &y)) return {x, y};
        return {};
    }
    NVTransform::CSizeImg GetUserPixelSpacing(const CDImage*, int) override { return {}; }
    CSize GetPixelAspectRatio(const CDImage* image, int) override {
        CSize ratio(0, 0);
        if (image && image->GetPixelAspectRatio(&ratio)) return ratio;
        return CSize(0, 0);
    }
    bool SaveImageContexts(const RGR<CVImageContext>&, bool) override { return false; }
};

std::mutex g_lock;

ref_ptr<IVContextLoader>& Installed() {
    static auto* installed = new ref_ptr<IVContextLoader>;
    return *installed;
}

} // namespace

ref_ptr<IVContextLoader> IVContextLoader::GetDefault() {
    std::lock_guard<std::mutex> hold(g_lock);
    ref_ptr<IVContextLoader>& installed = Installed();
    if (!installed) installed = new CImageAttributesLoader;
    return installed;
}

void IVContextLoader::SetDefault(IVContextLoader* loader) {
    std::lock_guard<std::mutex> hold(g_lock);
    Installed() = loader;
}
