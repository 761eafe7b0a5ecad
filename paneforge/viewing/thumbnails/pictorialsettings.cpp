/*
 * Reads the look of the thumbnail index from a settings key at construction and hands it to the
 * control later, in Apply. Header modes and fonts are kept as text and converted only when
 * applied, while the initial layout becomes a number at once. Apply needs a control whose window
 * exists, because the display type depends on the monitor that window is on. The icon settings
 * take a path of their own: ReadIconSettings opens its own key and involves neither an instance
 * nor the control.
 */
#include "paneforge/viewing/thumbnails/pictorialsettings.h"

#include "basecraft/eventlog.h"
#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "widgetry/fontinfo.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/wndutils.h"

namespace {

constexpr int kPictorialLocaleMissing = 11530;
constexpr int kPictorialMonitorUnknown = -1;

constexpr const wchar_t* kPictorialStudyFont = L"-11 0 0 0 700 0 0 0 0 1 2 1 34 \"\" 0";
constexpr const wchar_t* kPictorialSeriesFont = L"-11 0 0 0 400 0 0 0 0 1 2 1 34 \"\" 0";

// The colours of the index, by the control's colour index: fixed ones
// only under a skin, the others the (skinned) system colours.
constexpr unsigned long kPictorialSkinColor0 = 0x00ABF1FF;
constexpr unsigned long kPictorialSkinColor2 = 0x00E1FAFF;
struct SPictorialSysColor {
    long index;
    int sysColor;
};
// The pair {3, 20} gives the control's colour 3 whatever GetSkinSysColor returns for 20.
constexpr SPictorialSysColor kPictorialSysColors[] = {{3, 20}, {4, 16}, {5, 21}, {6, 15}, {7, 18}, {12, 11}};

} // namespace

CUIPictorialSettings::CUIPictorialSettings(const CGKey& displayKey) {
    CGKey key;
    key = displayKey;
    m_studyHeader = key.GetTagCString(L"DisplayStudyHeader", L"Always", true, false);
    m_seriesCount = key.GetTagBool(L"DisplaySeriesCount", false);
    m_studyFont = key.GetTagCString(L"StudyHeaderFont", kPictorialStudyFont, true, false);
    m_seriesHeader = key.GetTagCString(L"DisplaySeriesHeader", L"Always", true, false);
    m_imageCount = key.GetTagBool(L"DisplayImageCount", true);
    m_seriesFont = key.GetTagCString(L"SeriesHeaderFont", kPictorialSeriesFont, true, false);
    m_minThumbnailSize = static_cast<int>(key.GetTagDWORD(L"MinThumbnailSize", 25));
    m_zoomWindowSize = static_cast<int>(key.GetTagDWORD(L"ZoomWindowSize", 200));
    m_seriesSummary = key.GetTagBool(L"DisplaySeriesSummary", true);
    m_mfSummary = key.GetTagBool(L"DisplayMFImageSummary", false);
    m_studyCaption = key.GetTagCString(L"StudyHeaderCaption", L"@00100010@", true, false);
    m_seriesCaption = key.GetTagCString(L"SeriesHeaderCaption", L"@0008103E@", true, false);
    m_imageLabel = key.GetTagBool(L"DisplayImageLabel", false);
    const CString layout = key.GetTagCString(L"InitialLayoutSeries", L"Show all images", true, false);
    // The comparison is exact, so "one image only" in lower case, like any unknown text, ends as
    // 3.
    m_initialLayout = layout == L"One image only" ? 1 : layout == L"First, middle, last image" ? 2 : 3;
}

// The middle text differs from that of SeriesHeaderMode: "Multiple series" passed here counts as
// any other text and gives 2.
long CUIPictorialSettings::StudyHeaderMode(const CString& text) {
    return text == L"Always" ? 0 : text == L"Multiple studies" ? 1 : 2;
}

long CUIPictorialSettings::SeriesHeaderMode(const CString& text) {
    return text == L"Always" ? 0 : text == L"Multiple series" ? 1 : 2;
}

CString CUIPictorialSettings::NormaliseFont(const CString& text) {
    // Empty text must stay empty, because Apply takes that as the sign to leave the control's font
    // alone.
    if (text.IsEmpty()) return text;
    CCtlFontInfo font(L"Arial", 140, 0, true);
    font.FromString(text);
    return font.ToString();
}

CString CUIPictorialSettings::LocaleFilePath(const CString& language) {
    CString folder = NGUserInfo::GetApplicationDataURL();
    // The empty test also guards the index, which would otherwise be -1. A folder "data" and a
    // folder "data/" both give "data/ThumbSheet_de.xml" for the language "de"; an empty folder
    // gives the bare file name.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'/') folder += L"/";
    return folder + L"ThumbSheet_" + language + L".xml";
}

void CUIPictorialSettings::Apply(CUIPictorialControl& control) const {
    using namespace NUIPictorialOption;
    ApplyLocalisation(control);
    control.SetOption(studyHeader, StudyHeaderMode(m_studyHeader));
    control.SetOption(seriesCount, m_seriesCount);
    if (const CString font = NormaliseFont(m_studyFont); !font.IsEmpty()) control.SetOptionStr(studyHeaderFont, font);
    control.SetOption(seriesHeader, SeriesHeaderMode(m_seriesHeader));
    ApplyDisplayType(control);
    // The skin is asked for on each call and not stored, so applying again follows the skin then
    // in force.
    ApplyColors(control, NUIWndUtils::HasSkin());
    control.SetOption(imageCount, m_imageCount);
    if (const CString font = NormaliseFont(m_seriesFont); !font.IsEmpty())
        control.SetOptionStr(seriesHeaderFont, font);
    control.SetOption(minThumbnailSize, m_minThumbnailSize);
    control.SetOption(zoomWindowSize, m_zoomWindowSize);
    control.SetOption(seriesSummary, m_seriesSummary);
    control.SetOption(multiFrameSummary, m_mfSummary);
    control.SetOption(option115, 1);
    // The zoom window size goes out under two options, 110 and 114; a change to one has to
    // consider the other.
    control.SetOption(zoomWindowSize2, m_zoomWindowSize);
}

void CUIPictorialSettings::ApplyLocalisation(CUIPictorialControl& control) const {
    const CString language = CGUserInfo::Instance()->GetLanguage();
    // The language is selected only after its file has loaded. On failure the control gets no
    // locale id, the error is logged, and Apply still goes on to the options.
    if (control.LoadLocaleDb(LocaleFilePath(language))) {
        control.SetLocaleId(language);
        return;
    }
    NGEventLog::LogIf(NGEventLog::Error, kPictorialLocaleMissing,
                      [] { return NGEventLog::CMessage(L"Failed to load ThumbSheet.xml"); });
}

void CUIPictorialSettings::ApplyDisplayType(CUIPictorialControl& control) const {
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    // A missing monitor system also ends as a null group, so the one test below covers both and
    // system can be used after it.
    CCtlMonitorGroup* group = system ? system->GetMonitorGroupForWindow(&control) : nullptr;
    if (!group) {
        NGEventLog::LogIf(NGEventLog::Error, kPictorialMonitorUnknown, [] {
            return NGEventLog::CMessage(L"Cannot determine monitor type, colors might not be as expected");
        });
        // The display type is then not set at all, and Apply continues with the colours and the
        // remaining options.
        return;
    }
    // Depth 8 gives true in any group, depth 10 gives true in a grey group, and depth 24 in a
    // colour group gives false.
    CCtlMonitor& monitor = system->GetMonitorForWindow(&control);
    // A deep (medical grey) screen of a grey group shows grey icons.
    const bool value = monitor.GetPixelDepth() < 9 || !group->IsColor();
    control.SetOption(NUIPictorialOption::displayType, value);
}

void CUIPictorialSettings::ApplyColors(CUIPictorialControl& control, bool skinned) {
    if (skinned) {
        control.SetColor(0, kPictorialSkinColor0);
        control.SetColor(2, kPictorialSkinColor2);
    }
    for (const SPictorialSysColor& c : kPictorialSysColors) control.SetColor(c.index, NUIWndUtils::GetSkinSysColor(c.sysColor));
}

CUIPictorialSettings::SIconSettings CUIPictorialSettings::ReadIconSettings() {
    // The defaults are in place from the start, so a key that cannot be opened yields false and
    // 128.
    SIconSettings settings;
    CGKey key;
    // A fresh installation has no such key: it is made, and its values written, on first use.
    if (!key.OpenVestral(L"Pictorial", true)) return settings;
    settings.ignoreThumbnails = key.GetTagBool(L"IgnoreThumbNails", false, true);
    // The range test below needs one comparison: 32 becomes 0 and 512 becomes 480, both kept; 513
    // becomes 481 and is replaced; 31 and -1 wrap to huge unsigned values and are replaced too.
    const int size = key.GetTagInt(L"ThumbNailSize", 128, true);
    // 32 to 512 pixels; anything else (negative too) is the default.
    settings.thumbnailSize = static_cast<unsigned>(size) - 32u > 480u ? 128 : size;
    return settings;
}
