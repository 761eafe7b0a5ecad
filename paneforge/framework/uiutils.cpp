/*
 * Builds the texts shown for images and window levels, and turns typed dates and times into DICOM
 * form. Both GetImageLabel overloads, one for local images and one for RIS images, gather
 * positions and a suffix and leave the text to FormatLabel, which applies the process-wide format
 * kept by SetImageLabelFormat. GetDateDicom and GetTimeDicom count separators to learn how precise
 * the input is, then let the locale's parser read it.
 */
#include "paneforge/framework/uiutils.h"

#include "basecraft/refobject.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/setasiod.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "orderlink/risitems.h"
#include "pixelvane/vlutils.h"
#include "platform/nls.h"
#include "platform/oledatetime.h"
#include "tagstream/set.h"
#include "tagwidgets/taghandler.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

#include <cwctype>
#include <memory>

namespace NLVUilUtils {

namespace {

// The label format of the process, set by the common module from its configuration.
struct CLabelFormat {
    CString text = L"@00200011@/@00200013@";
    bool seriesIndex = false;
    bool imageIndex = false;
};

// Created on first use and returned by reference, so a format set once applies to every label
// built afterwards.
CLabelFormat& LabelFormat() {
    static CLabelFormat format;
    return format;
}

constexpr NDcm::CTag kSopClassUid(0x0008, 0x0016);
const wchar_t* const kAngiographicImage = L"1.2.840.10008.5.1.4.1.1.12.1";
const wchar_t* const kSecondaryCaptureClasses[] = {
    L"1.2.840.10008.5.1.4.1.1.7",   L"1.2.840.10008.5.1.4.1.1.7.1", L"1.2.840.10008.5.1.4.1.1.7.2",
    L"1.2.840.10008.5.1.4.1.1.7.3", L"1.2.840.10008.5.1.4.1.1.7.4",
};

// The plane of a biplane angiographic image as shown beside its label; empty for any other image.
CString BiplaneMark(const CDDicomIOD* image) {
    if (!image || !image->GetSet() || image->GetSet()->GetUID(kSopClassUid).ToString() != kAngiographicImage)
        return CString();
    unsigned int message = 0;
    // One-plane and biplane images share the text of their direction: both frontal types give
    // 10778 and both lateral types 10779.
    switch (NVLUtils::GetBiplaneType(image)) {
    case NVLUtils::MONOPLANE_FRONTAL:
    case NVLUtils::BIPLANE_FRONTAL: message = 10778; break;
    case NVLUtils::MONOPLANE_LATERAL:
    case NVLUtils::BIPLANE_LATERAL: message = 10779; break;
    case NVLUtils::BIPLANE_A: message = 10776; break;
    case NVLUtils::BIPLANE_B: message = 10777; break;
    default: return CString();
    }
    return CUIMsgStr(message, 0).ToString();
}

// Expands the label format with the image's attributes, and the series' when given, then appends
// the plane mark and the suffix: label L with mark M and suffix (SC) reads "L (M)(SC)". An index
// of -1 means not wanted or not found.
CString FormatLabel(const CDDicomIOD* series, int seriesIndex, const CDDicomIOD* image, int imageIndex,
                    const CString& suffix) {
    NVevavAzo::CTagHandler handler(true);
    if (series) handler.AddIOD(series);
    if (image) handler.AddIOD(image);
    NVevavAzo::CMapStrLookup names;
    // Indexes count from 0 and are shown from 1, so 4 becomes 5. If only one of the two is known,
    // the other is entered as 0.
    if (seriesIndex != -1 || imageIndex != -1) {
        names.SetAt(L"SeriesIndex", seriesIndex + 1);
        names.SetAt(L"ImageIndex", imageIndex + 1);
        handler.SetMap(names);
    }
    CString label = handler.Format(LabelFormat().text);
    const CString mark = BiplaneMark(image);
    if (!mark.IsEmpty()) label += L" (" + mark + L")";
    return label + suffix;
}

// Reads the text as a date only or a time only in the user's locale.
bool ReadDate(const CString& text, COleDateTime* value) { return NPlat::VarDateFromStr(text, value); }

// Counts without overlap, as the search resumes behind each hit: "12.05.2020" holds "." twice. An
// empty part returns 0 at once; searching for it would never move forward.
int CountOccurrences(const CString& text, const CString& part) {
    if (part.IsEmpty()) return 0;
    int count = 0;
    for (int at = text.Find(part.Str().c_str()); at >= 0; at = text.Find(part.Str().c_str(), at + part.GetLength()))
        ++count;
    return count;
}

} // namespace

CString GetWindowLevelName(const CDWindowLevel& window) {
    const wchar_t* name = nullptr;
    switch (window.GetType()) {
    case WT_NONE: name = L"Image"; break; // the image's own mapping
    case WT_AUTO: name = L"Auto"; break;
    case WT_FULL_RANGE: name = L"Full range"; break;
    // Other window types carry their own name, which is returned without a translation.
    default: return window.GetDicomName();
    }
    return CTxtTranslator::Instance()->GetDisplayString(name, L"WindowLevelType");
}

void SetImageLabelFormat(CString format) {
    CLabelFormat& now = LabelFormat();
    // The flags are worked out here once, so that labels search for a position only when the
    // format shows it. They must be read before the move below empties format.
    now.seriesIndex = format.Find(L"@SeriesIndex@") >= 0;
    now.imageIndex = format.Find(L"@ImageIndex@") >= 0;
    now.text = std::move(format);
}

CString GetImageLabelFormat() { return LabelFormat().text; }

CString GetImageLabel(const CDImage* image) {
    if (!image) return CString();
    const CDSeries* series = image->GetSeries();
    const CDStudy* study = series ? series->GetStudy() : nullptr;
    // An image not attached to a series and a study gets no label, even when the format needs
    // neither.
    if (!study) return CString();
    const int seriesIndex = LabelFormat().seriesIndex ? study->FindChildIndex(series->GetInstanceUID()) : -1;
    const int imageIndex = LabelFormat().imageIndex ? series->FindChildIndex(image->GetInstanceUID()) : -1;
    const CString suffix = image->IsSecondaryCapture() ? L"(SC)" : L"";
    return FormatLabel(nullptr, seriesIndex, image, imageIndex, suffix);
}

CString GetImageLabel(const IRisImage* image) {
    if (!image) return CString();
    const ref_ptr<IRisSeries> series = image->GetSeries();
    const ref_ptr<IRisStudy> study = series ? series->GetStudy() : ref_ptr<IRisStudy>();
    if (!series || !study) return CString();
    int seriesIndex = -1;
    if (LabelFormat().seriesIndex) {
        // Finds the series by object identity, not by UID, and stops at the first match; if it is
        // not among the study's series the index stays -1.
        for (int i = 0; i < study->SeriesGetSize() && seriesIndex < 0; ++i)
            if (study->SeriesGetAt(i).get() == series.get()) seriesIndex = i;
    }
    int imageIndex = -1;
    if (LabelFormat().imageIndex) {
        for (int i = 0; i < series->ImageGetSize() && imageIndex < 0; ++i)
            if (series->ImageGetAt(i).get() == image) imageIndex = i;
    }
    // FormatLabel receives pointers to these wrappers, so they are locals that last until it
    // returns.
    const CDSetAsIOD seriesIod(series->GetDcmSet());
    const CDSetAsIOD imageIod(image->GetDcmSet());
    CString suffix;
    const CGUID sopClass = image->GetDcmSet().GetUID(kSopClassUid);
    if (CGUID::IsValidDicomUID(sopClass)) {
        for (const wchar_t* uid : kSecondaryCaptureClasses)
            if (sopClass.ToString() == uid) suffix = L"(SC)";
    }
    return FormatLabel(&seriesIod, seriesIndex, &imageIod, imageIndex, suffix);
}

// Yields as much of a DICOM date as was typed. With "." as separator and a day-first locale,
// "12.05.2020" gives "20200512", "05.2020" gives "202005" and "2020" stays "2020". Empty input
// succeeds with empty output. On failure output is left as it was, though input has already been
// trimmed.
bool GetDateDicom(const wchar_t* separator, CString* input, CString* output) {
    if (!input || !output) return false;
    input->Trim();
    if (input->IsEmpty()) {
        output->Empty();
        return true;
    }
    // Text containing this placeholder is passed through whole and unchecked, whatever else it
    // holds.
    if (input->Find(L"%TODAY") >= 0) {
        *output = *input;
        return true;
    }
    const int separators = CountOccurrences(*input, separator ? CString(separator) : CString());
    if (separators == 0) {
        // A year alone: four digits.
        const std::wstring& digits = input->Str();
        // Without a separator only a year is accepted, so "20200512" is refused. A null separator
        // leads here for any input.
        if (digits.size() != 4) return false;
        for (wchar_t c : digits)
            if (!std::iswdigit(static_cast<wint_t>(c))) return false;
        output->Format(L"%04u", static_cast<unsigned>(std::stoul(digits)));
        *input = *output;
        return true;
    }
    if (separators > 2) return false;
    COleDateTime date;
    if (!ReadDate(*input, &date)) return false;
    // With one separator only year and month were typed, so whatever day the parser supplied is
    // dropped.
    if (separators == 1)
        output->Format(L"%04d%02d", date.GetYear(), date.GetMonth());
    else
        output->Format(L"%04d%02d%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    return true;
}

// Works like GetDateDicom for times, but needs at least hours and minutes: "9:05" gives "0905",
// "9:05:30" gives "090530", and "9" alone is refused. Hours are written on the 24-hour clock.
bool GetTimeDicom(const wchar_t* separator, CString* input, CString* output) {
    if (!input || !output) return false;
    input->Trim();
    if (input->IsEmpty()) {
        output->Empty();
        return true;
    }
    int occurrences = CountOccurrences(*input, separator ? CString(separator) : CString());
    // A colon also counts when the given separator does not occur, so "9:05" is understood where
    // the separator is ".".
    if (occurrences == 0) occurrences = CountOccurrences(*input, L":");
    const int parts = occurrences + 1;
    if (parts != 2 && parts != 3) return false;
    COleDateTime time;
    if (!ReadDate(*input, &time)) return false;
    if (parts == 2)
        output->Format(L"%02d%02d", time.GetHour(), time.GetMinute());
    else
        output->Format(L"%02d%02d%02d", time.GetHour(), time.GetMinute(), time.GetSecond());
    return true;
}

} // namespace NLVUilUtils
