// The presentation values of an image: its modality transform, the mapping
// through its rescale values, and the window settings stored in its data.
#include "modelcore/image.h"
#include "modelcore/imageimpl.h"

#include "modelcore/lookuptable.h"
#include "modelcore/modellog.h"
#include "modelcore/voitags.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>

using namespace NVoiTags;

// Built on first use and kept. It is stored only after it has been read, so an exception leaves no
// half-filled table behind.
const CDModalityLUT& CDImage::GetModalityLUT() const {
    if (!m_impl->m_modalityLUT) {
        auto lut = std::make_unique<CDModalityLUT>(0, 1);
        lut->ReadFrom(this, GetNormalizedMetaPixelData());
        m_impl->m_modalityLUT = std::move(lut);
    }
    return *m_impl->m_modalityLUT;
}

void CDImage::RefreshModalityLUT(NDcm::CTag tag) {
    // A table not yet built needs no refresh, as its first use reads the current values.
    if (!m_impl->m_modalityLUT) return;
    static const NDcm::CTag uses[] = {tagRescaleIntercept,          tagRescaleSlope,        tagRescaleType,
                                      tagModalityLUTSequence,       NDcm::tagModality,      NDcm::tagBitsStored,
                                      NDcm::tagPixelRepresentation, NDcm::tagBitsAllocated, NDcm::CTag()};
    // An empty tag is in the list too and causes a reread. Other tags, such as those of the window
    // values, leave the table alone.
    if (std::find(std::begin(uses), std::end(uses), tag) == std::end(uses)) return;
    // The existing object is refilled rather than replaced, so references handed out by
    // GetModalityLUT stay valid.
    m_impl->m_modalityLUT->ReadFrom(this, GetNormalizedMetaPixelData());
}

// Applies the rescale values alone, not a modality table. A missing or zero slope counts as 1 and
// a missing intercept as 0. With slope 2 and intercept -1024, the value 100 gives -824.
double CDImage::MapPixelValue(double x) const {
    double slope = 1, intercept = 0;
    if (!GetValue(tagRescaleSlope, &slope) || slope == 0) slope = 1;
    if (!GetValue(tagRescaleIntercept, &intercept)) intercept = 0;
    return slope * x + intercept;
}

// The inverse of MapPixelValue with the same defaults, which also keep the divisor from being
// zero: -824 with slope 2 and intercept -1024 gives 100 again.
double CDImage::UnmapPixelValue(double y) const {
    double slope = 1, intercept = 0;
    if (!GetValue(tagRescaleSlope, &slope) || slope == 0) slope = 1;
    if (!GetValue(tagRescaleIntercept, &intercept)) intercept = 0;
    return (y - intercept) / slope;
}

// Reads the settings once and keeps them. Tables come first, then the center and width pairs, and
// the indices of the public methods count through both. A table inserted behind a window is
// therefore in front of it when the list is next read.
const std::vector<CDWindowLevel>& CDImage::WindowLevels() const {
    if (m_impl->m_windows) return *m_impl->m_windows;
    auto list = std::make_unique<std::vector<CDWindowLevel>>();
    if (const NDcm::CSequence* luts = GetSequence(tagVOILUTSequence)) {
        // A VOI table is applied to the output of the modality transform, so that output decides
        // whether its input is signed.
        const bool isSigned = GetModalityLUT().IsOutputSigned();
        for (int i = 0; i < luts->GetSize(); ++i)
            if (ref_ptr<const CDLookupTable> table = CDLookupTable::ReadFrom(luts->GetAt(i), false, isSigned, false))
                list->emplace_back(table.get());
    }
    RG<double> centers, widths;
    if (GetValue(tagWindowCenter, &centers)) {
        GetValue(tagWindowWidth, &widths);
        RG<CString> names;
        GetValue(tagWindowExplanation, &names);
        CString function = GetString(tagVOILUTFunction);
        function.Trim();
        const bool sigmoid = function == L"SIGMOID";
        // Any function text other than these two, including none, is taken as LINEAR.
        const EDWindowFunction linear = function == L"LINEAR_EXACT" ? WF_LINEAR_EXACT : WF_LINEAR;
        // Centers and widths pair up by position and a surplus is ignored: three centers with two
        // widths give two windows, and missing widths give none.
        const int count = std::min(centers.GetSize(), widths.GetSize());
        for (int i = 0; i < count; ++i) {
            const CDMinMaxPrime range = CDMinMaxPrime::FromCW(centers[i], widths[i]);
            // An empty or reversed range is dropped silently; only a setting that fails IsValid
            // below is logged.
            if (!(range.m_min < range.m_maxPrime)) continue;
            const CString name = i < names.GetSize() ? names[i] : CString();
            CDWindowLevel setting =
                sigmoid ? CDWindowLevel(range, WF_SIGMOID1, CDWindowLevel::kStandardSigmoidSlope, 0, WT_DICOM, name)
                        : CDWindowLevel(range, linear, 0, 0, WT_DICOM, name);
            if (setting.IsValid()) {
                list->push_back(setting);
                continue;
            }
            NModelLog::Log(NGEventLog::Warning, 13206, [&] {
                return NGEventLog::CMessage(L"skipped invalid window level with values center: %1 and width %2")
                       << centers[i] << widths[i];
            });
        }
    }
    // Stored last, so an exception while reading leaves no partial list to be taken for the full
    // one.
    m_impl->m_windows = std::move(list);
    return *m_impl->m_windows;
}

int CDImage::GetWindowLevelCount() const { return static_cast<int>(WindowLevels().size()); }

const CDWindowLevel& CDImage::GetWindowLevel(int index) const {
    // The index is not checked here. The reference points into the kept list and ends with it at
    // the next write.
    return WindowLevels()[static_cast<std::size_t>(index)];
}

void CDImage::InsertWindowLevel(int index, std::unique_ptr<CDWindowLevel> setting) {
    // A copy: every write drops the image's list.
    std::vector<CDWindowLevel> settings = WindowLevels();
    // The index may equal the count, which appends; the setting is copied into the list.
    settings.insert(settings.begin() + index, *setting);
    WriteWindowLevels(settings);
}

void CDImage::RemoveWindowLevel(int index) {
    std::vector<CDWindowLevel> settings = WindowLevels();
    // The index must name an existing setting; unlike insertion, the count itself is not allowed.
    settings.erase(settings.begin() + index);
    WriteWindowLevels(settings);
}

// Works in two passes: the first finds the function that all pairs can share, the second builds
// the value lists in that form. The image is changed only after both.
void CDImage::WriteWindowLevels(const std::vector<CDWindowLevel>& settings) {
    // One VOI LUT Function serves every pair: the standard's sigmoid, or
    // LINEAR_EXACT, is kept only when every pair is one.
    bool allSigmoid = false, allExact = false, any = false;
    for (const CDWindowLevel& s : settings) {
        const EDWindowFunction f = s.GetWindowFunction();
        const bool sigmoid = f == WF_SIGMOID1 && s.IsStandardFunction();
        if (f != WF_LINEAR && f != WF_LINEAR_EXACT && !sigmoid) continue;
        // The first pair sets each flag and a later one can only clear it. Two sigmoids leave
        // allSigmoid true; a sigmoid followed by a linear window leaves both flags false, and the
        // pairs are stored as LINEAR.
        allSigmoid = (allSigmoid || !any) && sigmoid;
        allExact = (allExact || !any) && f == WF_LINEAR_EXACT;
        any = true;
    }
    RG<double> centers, widths;
    RG<CString> names;
    auto luts = std::make_unique<NDcm::CSequence>();
    for (const CDWindowLevel& s : settings) {
        const bool sigmoid = s.GetWindowFunction() == WF_SIGMOID1 && s.IsStandardFunction();
        const bool exact = s.GetWindowFunction() == WF_LINEAR_EXACT;
        if (s.IsLinear() || sigmoid || exact) {
            if (sigmoid && !allSigmoid)
                NModelLog::Log(NGEventLog::Warning, 13534, [&s] {
                    return NGEventLog::CMessage(L"window function %1 of \"%2\" cannot be stored beside linear "
                                                L"windows: saved as a linear window")
                           << CDWindowLevel::ToString(s.GetWindowFunction()) << s.GetDicomName();
                });
            // Among LINEAR windows an exact one goes as its twin: LINEAR of
            // center + 1/2 and width + 1 draws the very same line.
            const double shift = exact && !allExact ? 0.5 : 0;
            // An exact window of center 40 and width 400 becomes 40.5 and 401 here; both forms run
            // from -160 to 240.
            centers.Add(s.GetCenter() + shift);
            widths.Add(s.GetWidth() + 2 * shift);
            names.Add(s.GetDicomName());
        } else if (s.GetWindowFunction() == WF_VOILUT && s.GetTable()) {
            auto item = std::make_unique<NDcm::CSet>();
            s.GetTable()->WriteTo(item.get());
            luts->InsertSet(luts->GetSize(), std::move(item));
        }
    }
    // The three lists have equal length, since each pair adds one entry to each, and reading
    // matches them by position.
    InsertValue(tagWindowCenter, centers);
    InsertValue(tagWindowWidth, widths);
    InsertValue(tagWindowExplanation, names);
    if (allSigmoid)
        InsertValue(tagVOILUTFunction, L"SIGMOID");
    else if (allExact)
        InsertValue(tagVOILUTFunction, L"LINEAR_EXACT");
    else if (FindValue(tagVOILUTFunction))
        RemoveValue(tagVOILUTFunction);
    if (luts->GetSize() > 0) InsertValue(tagVOILUTSequence, std::move(luts));
}
