// CDImage: matrix size, spacing, position, orientation, frame references
// and the frame rate, with the validity rules every caller shares.
#include "basecraft/vecmath.h"
#include "modelcore/dataexchange.h"
#include "modelcore/image.h"
#include "modelcore/imageimpl.h"
#include "modelcore/modellog.h"
#include "tagstream/dictionary.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <cmath>

namespace {

// Reads and writes the image's geometry and timing attributes, and builds references to the image
// for other data sets. The getters that return bool check the number and range of the values first
// and set their results only on success, so a caller's defaults survive a false. Attributes stored
// row first are swapped into x and y on reading and swapped back on writing. The frame rate is
// sought in several attributes in a fixed order, while the ultrasound regions are read once and
// then kept.
constexpr NDcm::CTag tagPixelSpacing{0x0028, 0x0030};
constexpr NDcm::CTag tagPixelAspectRatio{0x0028, 0x0034};
constexpr NDcm::CTag tagImagePosition{0x0020, 0x0032};
constexpr NDcm::CTag tagImageOrientation{0x0020, 0x0037};
constexpr NDcm::CTag tagRecommendedDisplayFrameRate{0x0008, 0x2144};
constexpr NDcm::CTag tagFrameIncrementPointer{0x0028, 0x0009};
constexpr NDcm::CTag tagFrameTimeVector{0x0018, 0x1065};
constexpr NDcm::CTag tagFrameTime{0x0018, 0x1063};
constexpr NDcm::CTag tagCineRate{0x0018, 0x0040};
constexpr NDcm::CTag tagReferencedFrameNumber{0x0008, 0x1160};

// The text needs two places: %1 takes the tag and %2 its description from the dictionary.
void LogTag(NGEventLog::EKind kind, int id, const wchar_t* text, NDcm::CTag tag) {
    NModelLog::Log(kind, id,
                   [&] { return NGEventLog::CMessage(text) << tag.ToString() << NDcm::GetDescription(tag, nullptr); });
}

} // namespace

CSize CDImage::GetSize() const {
    CSize size(0, 0);
    CDDataExchange dx(this);
    dx.Transfer(NDcm::tagColumns, NDcm::tagRows, &size);
    return size;
}

bool CDImage::GetSpacing(double* x, double* y, NDcm::CTag tag) const {
    RG<double> values;
    if (!GetValue(tag, &values) || values.GetSize() != 2) return false;
    // A spacing of practically zero would ruin any division by it, so it counts as missing.
    if (std::fabs(values[0]) < 1e-6 || std::fabs(values[1]) < 1e-6) return false;
    *x = values[1];
    *y = values[0];
    // The first value is the distance between rows, thus y: a stored 0.5, 0.25 gives x = 0.25 and
    // y = 0.5.
    return true;
}

bool CDImage::GetPixelSpacing(double* x, double* y) const { return GetSpacing(x, y, tagPixelSpacing); }

// Takes x first but stores y first, the order GetSpacing expects.
void CDImage::SetPixelSpacing(double x, double y) { InsertValue(tagPixelSpacing, RG<double>{y, x}); }

bool CDImage::GetPixelAspectRatio(CSize* ratio) const {
    RG<int> values;
    if (!GetValue(tagPixelAspectRatio, &values) || values.GetSize() != 2 || values[0] <= 0 || values[1] <= 0)
        return false;
    *ratio = CSize(values[1], values[0]);
    // The vertical part is stored first, so values 4, 3 give a ratio with cx = 3 and cy = 4.
    return true;
}

void CDImage::SetPixelAspectRatio(const CSize& ratio) {
    InsertValue(tagPixelAspectRatio,
                RG<unsigned int>{static_cast<unsigned int>(ratio.cy), static_cast<unsigned int>(ratio.cx)});
}

bool CDImage::GetPosition(CVector* position) const {
    RG<double> values;
    if (!GetValue(tagImagePosition, &values) || values.GetSize() != 3) return false;
    *position = CVector(values[0], values[1], values[2]);
    return true;
}

bool CDImage::GetImageOrientation(CVector* row, CVector* column) const {
    RG<double> v;
    if (!GetValue(tagImageOrientation, &v) || v.GetSize() != 6) return false;
    CVector r(v[0], v[1], v[2]), c(v[3], v[4], v[5]);
    // Inner of a vector with itself is its squared length, so this refuses vectors shorter than
    // 0.001. It has to precede Normalize, which has no direction to keep for a zero vector.
    if (std::fabs(Inner(r, r)) < 1e-6 || std::fabs(Inner(c, c)) < 1e-6) return false;
    r.Normalize();
    c.Normalize();
    // Both vectors have length 1 by now, so the product is the cosine of the angle between them.
    // The limit of 0.027 allows about 1.5 degrees off a right angle, enough for rounded values in
    // a file.
    if (std::fabs(Inner(r, c)) >= 0.027) {
        NModelLog::Log(NGEventLog::Warning, 13208, [&] {
            return NGEventLog::CMessage(
                       L"The image orientation of image %1 is not used because the vectors are not orthogonal.")
                   << GetInstanceUID().ToString();
        });
        return false;
    }
    *row = r;
    *column = c;
    return true;
}

// Tries the recommended display rate, then the timing attribute that the frame increment pointer
// names, then the cine rate. A pointer that is missing or names something else falls through to
// the cine rate; one that names a frame time or time vector which proves unusable ends the search
// with false.
bool CDImage::GetRecommendedFrameRate(double* rate) const {
    const int frames = GetFrameCount();
    if (frames < 2) return false;
    int recommended = 0;
    if (GetValue(tagRecommendedDisplayFrameRate, &recommended) && recommended > 0) {
        *rate = recommended;
        return true;
    }
    NDcm::CTag pointer;
    if (!GetValue(tagFrameIncrementPointer, &pointer)) {
        LogTag(NGEventLog::Warning, 12858, L"Missing mandatory tag %1 (%2)", tagFrameIncrementPointer);
    } else if (pointer == tagFrameTimeVector) {
        RG<double> times;
        double sum = 0;
        const bool read = GetValue(tagFrameTimeVector, &times) && times.GetSize() == frames;
        // Starts at 1 because the first entry has no frame before it: n frames have n - 1
        // intervals. Times of 0, 40, 40, 40 ms add up to 120, and 3 * 1000 / 120 gives 25 frames
        // per second.
        for (int i = 1; read && i < times.GetSize(); ++i) sum += times[i];
        // Times that add up to nothing give no rate.
        if (!read || !(sum > 0)) {
            LogTag(NGEventLog::Error, 12855, L"Missing or invalid tag %1 (%2)", tagFrameTimeVector);
            return false;
        }
        *rate = (frames - 1) * 1000.0 / sum;
        return true;
    } else if (pointer == tagFrameTime) {
        double frameTime = 0;
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // times. A frame time of 40 ms gives 25 frames per second.
        if (!GetValue(tagFrameTime, &frameTime) || !(frameTime > 0)) {
            LogTag(NGEventLog::Error, 12856, L"Missing or invalid mandatory tag %1 (%2)", tagFrameTime);
            return false;
        }
        *rate = 1000.0 / frameTime;
        return true;
    } else {
        LogTag(NGEventLog::Warning, 12857, L"Tag %1 (%2) ignored", tagFrameIncrementPointer);
    }
    int cineRate = 0;
    if (GetValue(tagCineRate, &cineRate) && cineRate >= 1) {
        *rate = cineRate;
        return true;
    }
    NModelLog::Log(NGEventLog::Warning, 12859,
                   [] { return NGEventLog::CMessage(L"Recommended frame rate could not be determined"); });
    return false;
}

void CDImage::WriteImageFrameReferenceTo(NDcm::CSet* target, int frame) const {
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(NDcm::tagReferencedSOPClassUID, GetClassUID());
    item->InsertValue(NDcm::tagReferencedSOPInstanceUID, GetInstanceUID());
    // Frames count from 0 here but from 1 in DICOM, so index 4 is written as 5. The number is left
    // out for a single-frame image and for -1, which refers to the whole image.
    if (GetFrameCount() > 1 && frame != -1) item->InsertValue(tagReferencedFrameNumber, frame + 1);
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    target->InsertValue(NDcm::tagReferencedImageSequence, std::move(sequence));
}

const CDRegionsUS& CDImage::GetRegionsUS() const {
    if (!m_impl->m_regionsUS) {
        // Filled before it is stored, so an exception while reading leaves no half-read regions
        // behind in the cache.
        auto regions = std::make_unique<CDRegionsUS>();
        regions->ReadFrom(this);
        m_impl->m_regionsUS = std::move(regions);
    }
    return *m_impl->m_regionsUS;
}
