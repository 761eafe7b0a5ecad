#include "paneforge/framework/calibrationutils.h"

#include "modelcore/image.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <set>

namespace {

constexpr NDcm::CTag kCalImageType(0x0008, 0x0008);
constexpr NDcm::CTag kTableMotion(0x0018, 0x1134);
constexpr NDcm::CTag kTableVerticalIncrement(0x0018, 0x1135);
constexpr NDcm::CTag kTableLateralIncrement(0x0018, 0x1136);
constexpr NDcm::CTag kTableLongitudinalIncrement(0x0018, 0x1137);
constexpr NDcm::CTag kPositionerMotion(0x0018, 0x1500);
constexpr NDcm::CTag kPositionerPrimaryAngleIncrement(0x0018, 0x1520);
constexpr NDcm::CTag kPositionerSecondaryAngleIncrement(0x0018, 0x1521);
// Per-frame values of the acquisition that must not differ between frames.
constexpr NDcm::CTag kFrameGeometryA(0x0019, 0x11BE);
constexpr NDcm::CTag kFrameGeometryB(0x0019, 0x11E9);

constexpr unsigned int kGeometryWarning = 10999;
constexpr unsigned int kTableWarning = 10980;
constexpr double kLateralThreshold = 50.0;

// A missing list reads as empty.
RG<double> CalNumbers(const CDImage* image, NDcm::CTag tag) {
    RG<double> values;
    if (image && !image->GetValue(tag, &values)) values.RemoveAll();
    return values;
}

bool IsCalDynamic(const CDImage* image, NDcm::CTag tag) {
    if (!image) return false;
    CString value = image->GetString(tag);
    value.Trim();
    return value == L"DYNAMIC";
}

bool IsCalDerived(const CDImage* image) {
    RG<CString> values;
    if (!image || !image->GetValue(kCalImageType, &values) || values.GetSize() < 2) return false;
    CString first = values[0];
    first.Trim();
    return first == L"DERIVED";
}

bool IsCalMissing(const CDImage* image, NDcm::CTag tag) { return !image || image->FindValue(tag) == nullptr; }

} // namespace

bool NCalibrationUtils::HasVectorSameValues(const CDImage* image, NDcm::CTag tag) {
    const RG<double> values = CalNumbers(image, tag);
    return std::all_of(values.begin(), values.end(), [&](double v) { return v == values[0]; });
}

bool NCalibrationUtils::HasIncrementsInVector(const CDImage* image, NDcm::CTag tag, double threshold) {
    const RG<double> values = CalNumbers(image, tag);
    return std::any_of(values.begin(), values.end(), [&](double v) { return v > threshold; });
}

bool NCalibrationUtils::HasVerticalTableMotion(const CDImage* image, double threshold) {
    return IsCalDynamic(image, kTableMotion) && HasIncrementsInVector(image, kTableVerticalIncrement, threshold);
}

bool NCalibrationUtils::HasLateralTableMotion(const CDImage* image, double threshold) {
    return IsCalDynamic(image, kTableMotion) && HasIncrementsInVector(image, kTableLateralIncrement, threshold);
}

bool NCalibrationUtils::HasLongitudinalTableMotion(const CDImage* image, double threshold) {
    return IsCalDynamic(image, kTableMotion) && HasIncrementsInVector(image, kTableLongitudinalIncrement, threshold);
}

bool NCalibrationUtils::HasTableMotion(const CDImage* image, double threshold) {
    return HasVerticalTableMotion(image, threshold) || HasLateralTableMotion(image, threshold) ||
           HasLongitudinalTableMotion(image, threshold);
}

bool NCalibrationUtils::HasSpinMotion(const CDImage* image) {
    return IsCalDynamic(image, kPositionerMotion) &&
           (HasIncrementsInVector(image, kPositionerPrimaryAngleIncrement, 0) ||
            HasIncrementsInVector(image, kPositionerSecondaryAngleIncrement, 0));
}

void NCalibrationUtils::GetCalibrationWarnings(const CDImage* image, RG<CString>& warnings) {
    const bool unknownSpin = IsCalDynamic(image, kPositionerMotion) &&
                             (IsCalMissing(image, kPositionerPrimaryAngleIncrement) ||
                              IsCalMissing(image, kPositionerSecondaryAngleIncrement));
    if (IsCalDerived(image) || unknownSpin || HasSpinMotion(image) || !HasVectorSameValues(image, kFrameGeometryA) ||
        !HasVectorSameValues(image, kFrameGeometryB))
        warnings.Add(CUIMsgStr(kGeometryWarning, 0).ToString());
    // The table moving along the patient changes no magnification.
    if (HasVerticalTableMotion(image, 0) || HasLateralTableMotion(image, kLateralThreshold))
        warnings.Add(CUIMsgStr(kTableWarning, 0).ToString());
}

CString NCalibrationUtils::ConcatenateWarnings(const RG<CString>& warnings) {
    // Code-unit order, as a plain text comparison sorts.
    std::set<std::wstring> distinct;
    for (const CString& warning : warnings) distinct.insert(std::wstring(warning.GetString()));
    CString joined;
    for (const std::wstring& warning : distinct) {
        if (!joined.IsEmpty()) joined += L"\n";
        joined += CString(warning.c_str());
    }
    return joined;
}
