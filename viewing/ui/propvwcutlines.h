// CPropVWCutlines: the cutline page of the viewer's configuration (colours
// and line styles, which cutlines show, pinning, the image-stack
// description with its live sample), and the functions that carry the
// stored cutline settings into the running viewer at module start.
#pragma once

#include "common/services/commonutils.h"
#include "paneforge/framework/uipropertypage.h"
#include "viewing/ui/viewpageaudience.h"

class CGKey;

class CPropVWCutlines : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15591;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kColorDefault = 1014, kStyleDefault = 1017, kColorShown = 1015, kStyleShown = 1018,
                         kColorActive = 1016, kStyleActive = 1019, kShowCutlines = 1023, kFirstAndLast = 1021,
                         kPinImage = 145, kDescription = 1037, kShowImageCount = 146, kSample = 567;
    static constexpr const wchar_t* kDefaultDescription = L"'Series' @0020.0011@ (Series No.)";
    // The choices of the image-stack description: the choice, its sample and its format.
    static constexpr NLVCommonUtils::CSF kDescriptions[] = {
        {L"'Series' @0020.0011@ (Series No.)", L"Series 103", L"Series @00200011@"},
        {L"@0008.103E@ (Series Description)", L"HERNIATED LUMBAR DISK", L"@0008103E@"},
        {L"@0008.1030@ (Study Description)", L"BONE TUMOR", L"@00081030@"},
        {L"@0018.1030@ (Protocol)", L"LUMBAR SPINE WITH CONTRAST", L"@00181030@"},
        {L"@0018.0015@ (Bodypart Examined)", L"SHOULDER", L"@00180015@"},
        {L"'Series' <index series> (default)", L"Series 1", L"Series @SeriesIndex@"},
        {nullptr, nullptr, nullptr},
    };
    // The line styles in the order of the cutline set's styles, null-terminated.
    static constexpr const wchar_t* const kLineStyles[] = {L"SOLID", L"DASH", L"DOT", L"DASH DOT", L"DASH DOT DOT",
                                                           nullptr};

    CPropVWCutlines();
    void Construct(int level);

    BOOL OnSetActive() override;
    void OnInitPropertyPage() override;

    // The index of a stored line style, compared exactly; 0 (solid) for any other text.
    static int LineStyleIndex(const CString& style);
    // The sample of a description choice, with the image count when asked.
    static CString DescriptionSample(const CString& choice, bool showImageCount);
    // Colours and line styles of the cutline types from the cutline key.
    static void ApplySettings(const CGKey& cutline);
    // Whether cutlines show their labels ("ShowCutlineLabels", on when absent).
    static void ApplyShowLabels(const CGKey& cutline);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnDescriptionChanged();

private:
    void UpdateSample();

    DECLARE_MESSAGE_MAP()
};
