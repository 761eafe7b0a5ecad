/*
 * Builds one image stack for each series that yields images and names it from text templates. The
 * stack is made before its text, because the description needs its image count and its first and
 * last image index. A template is expanded by a tag handler that knows one DICOM object and one
 * named number, which counts from 1.
 */
#include "paneforge/framework/imagestackfactory.h"

#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "inkmarks/annotsettings.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagwidgets/taghandler.h"

namespace {

// The process's factory lives as long as the library is loaded.
CUIImageStackFactory g_stackFactory;

CString Formatted(const CString& pattern, const CDDicomIOD* object, const wchar_t* indexName, int number) {
    // An empty result here lets Describe fall back to its own series text.
    if (!object) return CString();
    NVevavAzo::CMapStrLookup names;
    names.SetAt(indexName, number);
    NVevavAzo::CTagHandler handler(true);
    handler.SetMap(names);
    handler.AddIOD(object);
    return handler.Format(pattern);
}

} // namespace

bool CUIImageStackFactory::RequireFrameOfReference() {
    // The static is set by the first call, so a setting changed later has no effect on the running
    // process. Missing annotation settings or a missing "Cutline" key give true.
    static const bool require = [] {
        CGKey settings;
        CAnnotSettings* annotations = CAnnotSettings::Get();
        if (!annotations || !annotations->GetKey(&settings)) return true;
        CGKey cutline;
        if (!cutline.OpenIfExists(settings, L"Cutline")) return true;
        return cutline.GetTagBool(L"RequireFrameOfReference", true, true);
    }();
    return require;
}

CString CUIImageStackFactory::Describe(const CDSeries& series, int index, const CDImageStack& stack,
                                       const CDImageStack::FORMAT& format) {
    CString text = Formatted(format.m_description, series.GetFirstIOD(), L"SeriesIndex", index + 1);
    // The fallback counts from 1: index 0 gives "Series 1".
    if (text.IsEmpty()) text.Format(L"Series %d", index + 1);
    if (format.m_imageNumber.IsEmpty()) return text;
    const int count = stack.GetImageCount();
    CString images = count == 1 ? format.m_singleImage : format.m_multipleImages;
    auto imageText = [&](int k) { return Formatted(format.m_imageNumber, series.GetImage(k), L"ImageIndex", k + 1); };
    // If the number template yields 1 and 5 for the outer images, a pattern "%1-%2" becomes "1-5".
    // For a single image only %1 is replaced.
    NGStrUtil::ReplaceAll(&images, L"%1", imageText(stack.GetFirstImageIndex()));
    if (count > 1) NGStrUtil::ReplaceAll(&images, L"%2", imageText(stack.GetLastImageIndex()));
    return text + L" " + images;
}

void CUIImageStackFactory::CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy* study) {
    stacks->RemoveAll();
    if (!study) return;
    const bool requireFrame = RequireFrameOfReference();
    const CDImageStack::FORMAT format = CDImageStack::GetDescriptionFormat();
    for (int i = 0; i < study->GetSeriesCount(); ++i) {
        const CDSeries* series = study->GetSeries(i);
        if (!series) continue;
        ref_ptr<CDImageStack> stack(new CDImageStack(series, requireFrame));
        // The index passed on is that of the study, not of the list: when the second of three
        // series is skipped, the fallback names are "Series 1" and "Series 3".
        if (stack->GetImageCount() == 0) continue;
        stack->SetDescription(Describe(*series, i, *stack, format));
        stacks->Add(stack.get());
    }
}
