/*
 * Gives each image a text whose code-unit order is the image order, and a number that places it on
 * the scale of the chosen attribute. GetModalitySortOrder reads the order from the configuration,
 * the CImageSortKey constructors pass it to Build, and SortByKey arranges the finished texts.
 * Fields are padded so that comparing texts compares field by field: the earlier ones decide and
 * the later ones break ties. Keys sort upwards even for a descending order; Build then turns round
 * only the fields whose images must keep their place when the sorted list is walked from its end.
 */
#include "paneforge/viewing/sortorder.h"

#include "paneforge/viewing/sorttags.h"

#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "platform/oledatetime.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace {

// Indexed by ESortSeries value, so the entries must stay in the enum's order: the lookup by name
// stores the index it finds as the sort key.
const wchar_t* const kSortKeyNames[] = {L"Index Number",  L"Image Number", L"Acquisition Number",
                                        L"Acquisition DateTime", L"Slice Location", L"Stage-View",
                                        L"View-Stage"};

using NSortTags::tagAcquisitionDateTime;
using NSortTags::tagContentTime;
using NSortTags::tagStageNumber;
using NSortTags::tagViewNumber;
// Large enough to sort behind ordinary numbers, yet within the 32-bit range that Number keeps.
constexpr int kAbsentStageOrView = 999999999;

// The ultrasound image classes, whose images carry stress-echo stages and views.
bool IsUltrasoundClass(const CString& sopClass) {
    return sopClass == L"1.2.840.10008.5.1.4.1.1.6.1" || sopClass == L"1.2.840.10008.5.1.4.1.1.3.1" ||
           sopClass == L"1.2.840.10008.5.1.4.1.1.6" || sopClass == L"1.2.840.10008.5.1.4.1.1.3";
}

// The key is built in a narrow buffer: every character is ASCII, and the
// formatting never depends on the process's locale.
class CKeyText {
public:
    // A 32-bit number shifted into 0 .. 2^32-1 and written in ten digits,
    // so that text order is numeric order, negative numbers included.
    CKeyText& Number(long long value) {
        // The smallest 32-bit number becomes 0000000000, -1 becomes 2147483647 and 0 becomes
        // 2147483648. Without the shift a minus sign would upset the text order.
        value = std::clamp<long long>(value, INT32_MIN, INT32_MAX);
        return Padded(static_cast<unsigned long long>(value - static_cast<long long>(INT32_MIN)), 10);
    }
    // A field as printf's "%0<width>d" writes it (the sign counts in the width).
    CKeyText& Field(int value, int width) {
        // Field(-5, 4) gives "-005". The value is widened before it is negated, because the
        // smallest int has no positive counterpart.
        if (value >= 0) return Padded(static_cast<unsigned long long>(value), width);
        m_text += '-';
        return Padded(static_cast<unsigned long long>(-static_cast<long long>(value)), width - 1);
    }
    CKeyText& Digit(int value) { return Field(value, 1); }
    // As "%7.2f" writes it, with a decimal point whatever the locale.
    CKeyText& Fixed2(double value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
        const std::string text(buffer, result.ptr);
        if (text.size() < 7) m_text.append(7 - text.size(), ' ');
        m_text += text;
        return *this;
    }
    // 5 March 2024, 09:07:02 becomes 20240305090702, largest unit first, so that text order is
    // time order.
    CKeyText& DateTime(const int (&parts)[6]) {
        Field(parts[0], 4);
        for (int i = 1; i < 6; ++i) Field(parts[i], 2);
        return *this;
    }
    CString Get() const { return CString::FromUtf8(m_text); }

private:
    CKeyText& Padded(unsigned long long value, int width) {
        const std::string digits = std::to_string(value);
        if (static_cast<int>(digits.size()) < width) m_text.append(static_cast<std::size_t>(width) - digits.size(), '0');
        m_text += digits;
        return *this;
    }
    std::string m_text;
};

int IndexInSeries(const CDImage& image) {
    const CDSeries* series = image.GetSeries();
    // An image without a series gets -1 and so sorts just before index 0.
    return series ? series->FindChildIndex(image.GetInstanceUID()) : -1;
}

// Content Date and Time, else Acquisition DateTime, else Acquisition Date
// and Time, else the zero date-time.
COleDateTime ImageDateTime(const CDImage& image) {
    COleDateTime value;
    // Content Date is used only when a Content Time is present as well; otherwise the acquisition
    // attributes get their turn.
    if (image.FindValue(tagContentTime) && image.GetValue(NDcm::tagContentDate, tagContentTime, &value))
        return value;
    if (const NDcm::CValue* dt = image.FindValue(tagAcquisitionDateTime)) {
        COleDateTime read;
        if (dt->Get(&read) && read.GetStatus() == COleDateTime::valid) return read;
    }
    if (image.GetAcquisitionDateTime(&value)) return value;
    return COleDateTime(1899, 12, 30, 0, 0, 0);
}

// Keeps plane A ahead of plane B in both directions: the digits swap for a descending order, whose
// list is read from the end. Images of neither kind get 0.
int BiplaneDigit(const CDImage& image, bool ascending) {
    RG<CString> types;
    if (!image.GetImageType(&types) || types.GetSize() < 3) return 0;
    if (types[2] == L"BIPLANE A") return ascending ? 1 : 2;
    if (types[2] == L"BIPLANE B") return ascending ? 2 : 1;
    return 0;
}

} // namespace

CString GetSortKeyName(int sortKey) {
    return sortKey >= 0 && sortKey < static_cast<int>(std::size(kSortKeyNames)) ? CString(kSortKeyNames[sortKey])
                                                                                : CString();
}

CSortOrder GetModalitySortOrder(const CString& modality) {
    const CString base = CGKey::StrKeyConcat(L"Modules\\Common", L"Modalities");
    CGKey key;
    // The default entry is opened only when the modality has none of its own.
    if (!key.OpenUser(CGKey::StrKeyConcat(base, modality), false))
        key.OpenUser(CGKey::StrKeyConcat(base, L"Default"), false);
    CSortOrder order;
    const CString text = key.GetTagCString(L"SortingOrder", L"Index Number", true);
    // Stands when the configured text matches none of the names; the comparison ignores case.
    order.sortKey = sortIndexNumber;
    for (int i = 0; i < static_cast<int>(std::size(kSortKeyNames)); ++i)
        if (text.CompareNoCase(kSortKeyNames[i]) == 0) {
            order.sortKey = i;
            break;
        }
    order.ascending = !key.GetTagBool(L"ReverseSorting", false);
    order.secondaryCapturesAtEnd = key.GetTagBool(L"SecondaryCapturesAtEndOfSeries", true);
    return order;
}

CImageSortKey::CImageSortKey(const CDImage* image, int sortKey, bool ascending, bool secondaryCapturesAtEnd, bool,
                             bool)
    : m_image(image) {
    if (image) Build(sortKey, ascending, secondaryCapturesAtEnd, IndexInSeries(*image));
}

CImageSortKey::CImageSortKey(const CDImage* image, const CSortOrder& order)
    : CImageSortKey(image, order.sortKey, order.ascending, order.secondaryCapturesAtEnd, order.studyWide,
                    order.setByUser) {}

// The index must be the image's own place in its series: it leads the Index Number key and is the
// last tie-breaker in the others.
CImageSortKey::CImageSortKey(const CDImage* image, const CSortOrder& order, int index) : m_image(image) {
    if (image) Build(order.sortKey, order.ascending, order.secondaryCapturesAtEnd, index);
}

void CImageSortKey::Build(int sortKey, bool ascending, bool secondaryCapturesAtEnd, int index) {
    const CDImage& image = *m_image;
    int sc = 0;
    // Ascending, secondary captures get 1 and the rest 0, so they come last. Descending, the
    // digits swap: the captures sort first and are therefore last when the list is read backwards.
    if (secondaryCapturesAtEnd) sc = image.IsSecondaryCapture() == ascending ? 1 : 0;

    int imageNumber = 0, biplane = 0;
    COleDateTime when(1899, 12, 30, 0, 0, 0);
    // For Index Number these attributes are not read; their fields stay the same for all images
    // and the index alone decides after the first digit.
    if (sortKey != sortIndexNumber) {
        if (!image.GetImageNumber(&imageNumber)) imageNumber = 0;
        biplane = BiplaneDigit(image, ascending);
        when = ImageDateTime(image);
    }
    const int date[6] = {when.GetYear(), when.GetMonth(), when.GetDay(), when.GetHour(), when.GetMinute(),
                         when.GetSecond()};

    CKeyText key;
    switch (sortKey) {
    case sortIndexNumber:
        key.Digit(sc).Number(index).Digit(biplane).DateTime(date).Number(imageNumber);
        m_position = index;
        break;
    case sortImageNumber:
        key.Digit(sc).Number(imageNumber).Digit(biplane).DateTime(date).Number(index);
        m_position = imageNumber;
        break;
    case sortAcquisitionNumber: {
        int acquisition = 0;
        if (!image.GetAcquisitionNumber(&acquisition)) acquisition = 0;
        key.Digit(sc).Number(acquisition).Number(imageNumber).Digit(biplane).DateTime(date).Number(index);
        m_position = acquisition;
        break;
    }
    case sortAcquisitionDateTime:
        key.Digit(sc).DateTime(date).Number(imageNumber).Digit(biplane).Number(index);
        m_position = when.m_dt;
        break;
    case sortSliceLocation: {
        double location = 0, slice = ascending ? 1200000.0 : 1000000.0;
        if (image.GetSliceLocation(&location)) {
            // The offset keeps negative locations positive and the digit count equal: -12.5
            // becomes 1099987.50 and 12.5 becomes 1100012.50, which compare correctly as text.
            slice = location + 1100000.0;
            m_position = location;
        }
        key.Digit(sc).Fixed2(slice).Number(imageNumber).Digit(biplane).DateTime(date).Number(index);
        break;
    }
    case sortStageView:
    case sortViewStage: {
        int stage = kAbsentStageOrView, view = kAbsentStageOrView;
        // Images of other classes are not asked for the numbers and count as having neither.
        if (IsUltrasoundClass(image.GetClassUID().ToString())) {
            if (!image.GetValue(tagStageNumber, &stage)) stage = kAbsentStageOrView;
            if (!image.GetValue(tagViewNumber, &view)) view = kAbsentStageOrView;
        }
        int first = sortKey == sortStageView ? stage : view;
        int second = sortKey == sortStageView ? view : stage;
        // Zero and negative numbers are treated like missing ones.
        if (first <= 0) first = kAbsentStageOrView;
        if (second <= 0) second = kAbsentStageOrView;
        // Stage 3, view 2 gives 3002 under Stage-View. This is taken before the swap below, so a
        // missing number counts as large in the position whatever the direction.
        m_position = static_cast<double>(first) * 1000.0 + second;
        // Zero sorts first, which is last when a descending list is read from its end.
        if (!ascending) {
            if (first == kAbsentStageOrView) first = 0;
            if (second == kAbsentStageOrView) second = 0;
        }
        key.Digit(sc).Number(first).Number(second).Number(imageNumber).Digit(biplane).DateTime(date).Number(index);
        break;
    }
    // An unknown sort key leaves the text empty and the position 0.
    default: return;
    }
    m_key = key.Get();
}

// Keys must come from the same sort key, since the field layout differs between them. Images with
// fully equal keys end up in no particular order.
void SortByKey(std::vector<CImageSortKey>* keys) {
    std::sort(keys->begin(), keys->end(),
              [](const CImageSortKey& a, const CImageSortKey& b) { return a.m_key.Compare(b.m_key) < 0; });
}
