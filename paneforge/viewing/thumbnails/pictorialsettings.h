// CUIPictorialSettings: the look of the thumbnail index, read from a
// "Pictorial" key (headers, counts, fonts, sizes, captions, initial
// layout) and handed to the control as options, colours and its language
// file; and the icon settings of the layer's "Pictorial" key.
#pragma once

#include "basecraft/gkey.h"
#include "platform/cstring.h"

class CUIPictorialControl;

// Option ids of the control that these settings feed.
namespace NUIPictorialOption {
enum : long {
    dragging = 100,
    draggingEnabled = 101,
    studyHeader = 103,
    seriesCount = 104,
    studyHeaderFont = 105,
    seriesHeader = 106,
    imageCount = 107,
    seriesHeaderFont = 108,
    minThumbnailSize = 109,
    zoomWindowSize = 110,
    seriesSummary = 111,
    multiFrameSummary = 112,
    displayType = 113,
    zoomWindowSize2 = 114,
    option115 = 115,
};
} // namespace NUIPictorialOption

class CUIPictorialSettings {
public:
    // Reads the values of the opened display key (a closed key: the defaults).
    explicit CUIPictorialSettings(const CGKey& displayKey);

    // Hands the settings to the control, in order: the localisation file,
    // options 103 to 106, the display type (113), the colours, options 107
    // to 115.
    void Apply(CUIPictorialControl& control) const;

    // The selector's own values.
    const CString& GetStudyHeaderCaption() const { return m_studyCaption; }
    const CString& GetSeriesHeaderCaption() const { return m_seriesCaption; }
    bool GetDisplayImageLabel() const { return m_imageLabel; }
    // 1 one image only, 2 first, middle and last image, 3 all images.
    long GetInitialLayoutSeries() const { return m_initialLayout; }

    // "Always" 0, "Multiple studies" 1, any other text 2 (exact comparison).
    static long StudyHeaderMode(const CString& text);
    // "Always" 0, "Multiple series" 1, any other text 2.
    static long SeriesHeaderMode(const CString& text);
    // A font text parsed and written again; empty stays empty.
    static CString NormaliseFont(const CString& text);
    // The localisation file of a language in the application data folder.
    static CString LocaleFilePath(const CString& language);

    // The icon values of the layer's "Pictorial" key (made when missing);
    // defaults written back when missing; a size outside 32 to 512 gives 128.
    struct SIconSettings {
        bool ignoreThumbnails = false;
        int thumbnailSize = 128;
    };
    static SIconSettings ReadIconSettings();

    // Colours 0 and 2 under a skin only, then 3 to 7 and 12 from the
    // (skinned) system colours.
    static void ApplyColors(CUIPictorialControl& control, bool skinned);

private:
    void ApplyLocalisation(CUIPictorialControl& control) const;
    void ApplyDisplayType(CUIPictorialControl& control) const;

    CString m_studyHeader;
    bool m_seriesCount = false;
    CString m_studyFont;
    CString m_seriesHeader;
    bool m_imageCount = true;
    CString m_seriesFont;
    int m_minThumbnailSize = 25;
    int m_zoomWindowSize = 200;
    bool m_seriesSummary = true;
    bool m_mfSummary = false;
    CString m_studyCaption;
    CString m_seriesCaption;
    bool m_imageLabel = false;
    long m_initialLayout = 3;
};
