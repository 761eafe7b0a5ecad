// CPropVWPictorial: the thumbnail-index page of the viewer's configuration:
// study and series headers with their captions and fonts, counts and
// summaries, thumbnail and zoom-window sizes, and the initial layout of
// series and multi-frame images, all under Common's "Pictorial" key.
#pragma once

#include "basecraft/gkey.h"
#include "paneforge/framework/uipropertypage.h"
#include "viewing/ui/viewpageaudience.h"
#include "widgetry/fontinfo.h"

class CPropVWPictorial : public CUIPropertyPage {
public:
    static constexpr UINT kTemplate = 15590;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kStudyHeader = 541, kStudyCaption = 542, kStudyFont = 543, kSeriesCount = 544,
                         kSeriesHeader = 545, kSeriesCaption = 546, kSeriesFont = 547, kImageCount = 548,
                         kThumbnailSize = 551, kThumbnailSpin = 552, kZoomSize = 112, kZoomSpin = 113,
                         kSeriesSummary = 549, kImageLabel = 555, kFrameSummary = 550, kSeriesLayout = 553,
                         kFrameLayout = 554;
    // The bold font both headers have until one is chosen.
    static const wchar_t* const kDefaultFont;

    CPropVWPictorial();
    void Construct(int level);

    BOOL OnSetActive() override;
    void OnOK() override;

    // Takes an edited font when it differs from the header's; whether it did.
    bool TakeStudyFont(const CCtlFontInfo& font) { return Take(font, &m_studyFont, &m_studyFontChanged); }
    bool TakeSeriesFont(const CCtlFontInfo& font) { return Take(font, &m_seriesFont, &m_seriesFontChanged); }
    const CCtlFontInfo& GetStudyFont() const { return m_studyFont; }
    const CCtlFontInfo& GetSeriesFont() const { return m_seriesFont; }

protected:
    void OnStudyFont();
    void OnSeriesFont();

private:
    void Restore(CCtlFontInfo* font, const wchar_t* name);
    static bool Take(const CCtlFontInfo& font, CCtlFontInfo* target, bool* changed);
    void EditFont(CCtlFontInfo* font, bool* changed);

    CGKey m_key;
    CCtlFontInfo m_studyFont{L"Arial", 140, 0, true};
    CCtlFontInfo m_seriesFont{L"Arial", 140, 0, true};
    bool m_studyFontChanged = false;
    bool m_seriesFontChanged = false;

    DECLARE_MESSAGE_MAP()
};
