/*
 * Ties the settings for thumbnails and their headers to one registry key and handles the two
 * header fonts separately. The fonts are not configuration items: Construct restores them, the
 * font buttons edit them in memory, and OnOK stores the changed ones. The key is a member because
 * it is needed again at that point. A flag per font, set through Take, decides whether it is
 * written.
 */
#include "viewing/ui/propvwpictorial.h"

#include "common/services/commonutils.h"
#include "paneforge/framework/configoption.h"
#include "paneforge/framework/configscalar.h"
#include "paneforge/framework/configstring.h"
#include "platform/ui/controls.h"

#include <memory>

namespace {

// In these lists nullptr marks the end. Construct repeats the default entries as literal text, so
// a reworded entry must be changed there too.
constexpr const wchar_t* const kPicStudyHeaders[] = {L"Always", L"Multiple studies", L"Never", nullptr};
constexpr const wchar_t* const kPicSeriesHeaders[] = {L"Always", L"Multiple series", L"Never", nullptr};
constexpr const wchar_t* const kPicSeriesLayouts[] = {L"Show all images", L"First, middle, last image",
                                                      L"One image only", nullptr};
constexpr const wchar_t* const kPicFrameLayouts[] = {L"Show all frames", L"First, middle, last frame",
                                                     L"One frame only", nullptr};

} // namespace

const wchar_t* const CPropVWPictorial::kDefaultFont = L"-11 0 0 0 700 0 0 0 0 1 2 4 34 \"\" 0";

CPropVWPictorial::CPropVWPictorial() : CUIPropertyPage(false) {}

void CPropVWPictorial::Construct(int level) {
    CUIPropertyPage::Construct(kTemplate, level);
    using L = CUIConfigItem::LEVEL;
    CGKey common;
    NLVCommonUtils::GetCommonKey(&common);
    // Must be open before the items and both Restore calls below, which read from it. Passing true
    // makes the key when it is missing.
    m_key.Open(common, L"Pictorial", true);
    const CGKey& k = m_key;
    // One localization name serves both header options, whose lists share "Always" and "Never".
    const CString header(L"PictorialHeader");
    Add(std::make_unique<CUILocalizedConfigOption>(this, k, L"DisplayStudyHeader", kStudyHeader, 0, L::LEVEL_ANY,
                                                   L"Always", kPicStudyHeaders, header));
    Add(std::make_unique<CUIConfigString>(this, k, L"StudyHeaderCaption", kStudyCaption, 0, L::LEVEL_ANY,
                                          L"@00100010@", 0));
    Add(std::make_unique<CUIConfigBOOL>(this, k, L"DisplaySeriesCount", kSeriesCount, 0, L::LEVEL_ANY, 0));
    // Loads the font into the member directly, since no item does it.
    Restore(&m_studyFont, L"StudyHeader");
    Add(std::make_unique<CUILocalizedConfigOption>(this, k, L"DisplaySeriesHeader", kSeriesHeader, 0, L::LEVEL_ANY,
                                                   L"Always", kPicSeriesHeaders, header));
    Add(std::make_unique<CUIConfigString>(this, k, L"SeriesHeaderCaption", kSeriesCaption, 0, L::LEVEL_ANY,
                                          L"@0008103E@", 0));
    Add(std::make_unique<CUIConfigBOOL>(this, k, L"DisplayImageCount", kImageCount, 0, L::LEVEL_ANY, 1));
    Restore(&m_seriesFont, L"SeriesHeader");
    Add(std::make_unique<CUIConfigDWORD>(this, k, L"MinThumbnailSize", kThumbnailSize, 0, L::LEVEL_ANY, 25, 0, 999,
                                         kThumbnailSpin));
    Add(std::make_unique<CUIConfigDWORD>(this, k, L"ZoomWindowSize", kZoomSize, 0, L::LEVEL_ANY, 200, 0, 999, kZoomSpin));
    Add(std::make_unique<CUIConfigBOOL>(this, k, L"DisplaySeriesSummary", kSeriesSummary, 0, L::LEVEL_ANY, 1));
    Add(std::make_unique<CUIConfigBOOL>(this, k, L"DisplayImageLabel", kImageLabel, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUIConfigBOOL>(this, k, L"DisplayMFImageSummary", kFrameSummary, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUILocalizedConfigOption>(this, k, L"InitialLayoutSeries", kSeriesLayout, 0, L::LEVEL_ANY,
                                                   L"Show all images", kPicSeriesLayouts,
                                                   CString(L"PictorialSeriesLayout")));
    Add(std::make_unique<CUILocalizedConfigOption>(this, k, L"InitialLayoutMFImage", kFrameLayout, 0, L::LEVEL_ANY,
                                                   L"Show all frames", kPicFrameLayouts,
                                                   CString(L"PictorialMultiFrameLayout")));
}

BOOL CPropVWPictorial::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}

void CPropVWPictorial::OnOK() {
    CUIPropertyPage::OnOK();
    // An unchanged font is not written, so a header still on the default leaves no entry in the
    // registry.
    if (m_studyFontChanged) m_studyFont.SaveToRegistry(&m_key, L"StudyHeader");
    if (m_seriesFontChanged) m_seriesFont.SaveToRegistry(&m_key, L"SeriesHeader");
    // Clearing the flags keeps a later OK from writing the same fonts again.
    m_studyFontChanged = m_seriesFontChanged = false;
}

// For the name "StudyHeader" the tag looked up is "StudyHeaderFont". The test depends on the font
// class storing under the name with "Font" added; if the two differed, a saved font would be
// passed over for the default.
void CPropVWPictorial::Restore(CCtlFontInfo* font, const wchar_t* name) {
    // Reading a missing font would store the default: the page writes only on OK.
    if (m_key.ExistsTag((CString(name) + L"Font").GetString()))
        font->RestoreFromRegistry(m_key, name, kDefaultFont);
    else
        font->FromString(kDefaultFont);
}

// Compares with the font now held, not with the one stored. The flag is set here and never
// cleared, so changing a font and then changing it back still leads to a write on OK.
bool CPropVWPictorial::Take(const CCtlFontInfo& font, CCtlFontInfo* target, bool* changed) {
    CCtlFontInfo chosen(font);
    if (chosen.IsEqual(*target)) return false;
    *target = chosen;
    *changed = true;
    return true;
}

// The dialog works on a copy, so cancelling leaves the header's font and its flag untouched.
// Confirming without a change has no effect either, because Take finds the fonts equal.
void CPropVWPictorial::EditFont(CCtlFontInfo* font, bool* changed) {
    CCtlFontInfo edited(*font);
    if (CCtlFontInfo::DoModalDialog(&edited, this, 0)) Take(edited, font, changed);
}

// Font and flag must belong to the same header; a mixed pair would make OnOK skip the edited font
// and write the other.
void CPropVWPictorial::OnStudyFont() { EditFont(&m_studyFont, &m_studyFontChanged); }
void CPropVWPictorial::OnSeriesFont() { EditFont(&m_seriesFont, &m_seriesFontChanged); }

BEGIN_MESSAGE_MAP(CPropVWPictorial, CUIPropertyPage)
ON_BN_CLICKED(CPropVWPictorial::kStudyFont, OnStudyFont)
ON_BN_CLICKED(CPropVWPictorial::kSeriesFont, OnSeriesFont)
END_MESSAGE_MAP()
