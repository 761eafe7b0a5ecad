/*
 * Maps stored pixel values to output values, either by a linear rescale or through a shared table,
 * which takes precedence when set. Reading resets the transform, tries the rescale values first,
 * then the table sequence, and settles on the identity when the object has neither. Writing stores
 * the form in use and removes the tags of the other. For linear transforms, reading also works out
 * whether results can be negative.
 */
#include "modelcore/modalitylut.h"

#include "codec/codecmetadata.h"
#include "modelcore/dicomiod.h"
#include "modelcore/lookuptable.h"
#include "modelcore/modellog.h"
#include "modelcore/voitags.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cmath>

using namespace NVoiTags;

CDModalityLUT::CDModalityLUT(double intercept, double slope) : m_intercept(intercept), m_slope(slope) {}
CDModalityLUT::CDModalityLUT(const CDModalityLUT& other) = default;
CDModalityLUT& CDModalityLUT::operator=(const CDModalityLUT& other) = default;
CDModalityLUT::~CDModalityLUT() = default;

bool operator==(const CDModalityLUT& a, const CDModalityLUT& b) {
    return a.m_intercept == b.m_intercept && a.m_slope == b.m_slope && a.m_type == b.m_type &&
           a.m_table.get() == b.m_table.get();
}

double CDModalityLUT::operator[](int value) const {
    if (m_table) return m_table->GetModalityLUTEntry(value);
    // With slope 1 and intercept -1024, a stored 1000 becomes -24.
    return value * m_slope + m_intercept;
}

double CDModalityLUT::GetOutputScale() const { return m_table ? 1 : m_slope; }

// False means that one of the two values is missing and the caller must look for another
// transform; the intercept may have been set by then.
bool CDModalityLUT::ReadInterceptSlope(const CDDicomIOD* object, const CCodecMetaData& meta) {
    double intercept = 0, slope = 0;
    if (!object->GetValue(tagRescaleIntercept, &intercept)) return false;
    m_intercept = intercept;
    if (!object->GetValue(tagRescaleSlope, &slope)) return false;
    // A slope of 0 would map every value to the intercept: it means 1.
    m_slope = slope == 0 ? 1 : slope;
    m_type = object->GetString(tagRescaleType);
    m_type.Trim();
    const bool ct = object->GetModality() == L"CT";
    // A CT image names its rescale type only when it is not Hounsfield units.
    if (m_type.IsEmpty()) m_type = ct ? L"HU" : L"US";
    if (ct) {
        m_outputSigned = true;
        return true;
    }
    // The clamp keeps the exponents below in range; 0 bits give a range of just 0.
    const int bits = std::clamp(meta.m_nBitsStored, 0, 32);
    const double lowest = meta.m_bSigned && bits > 0 ? -std::ldexp(1.0, bits - 1) : 0;
    const double highest = (meta.m_bSigned && bits > 0 ? std::ldexp(1.0, bits - 1) : std::ldexp(1.0, bits)) - 1;
    // A linear transform has its extremes at the ends of the stored range, and both are tested
    // because a negative slope swaps them. Unsigned 8-bit values with slope -1 and intercept 0 run
    // from 0 to -255, so only the highest stored value reveals the sign.
    m_outputSigned = lowest * m_slope + m_intercept < 0 || highest * m_slope + m_intercept < 0;
    return true;
}

void CDModalityLUT::ReadFrom(const CDDicomIOD* object, const CCodecMetaData& meta) {
    m_table = ref_ptr<const CDLookupTable>();
    m_intercept = 0;
    m_slope = 1;
    m_outputSigned = false;
    if (ReadInterceptSlope(object, meta)) return;
    const NDcm::CSequence* sequence = object->GetSequence(tagModalityLUTSequence);
    if (!sequence) {
        // Set again because an intercept without a slope has already been stored by the failed
        // attempt above.
        m_intercept = 0;
        m_slope = 1;
        m_type = L"US";
        int representation = 0;
        // The identity passes stored values through, so the output is signed exactly when the
        // pixels are.
        m_outputSigned = object->GetValue(NDcm::tagPixelRepresentation, &representation) && representation == 1;
        return;
    }
    if (sequence->GetSize() != 1) {
        NModelLog::Log(NGEventLog::Error, 13524, [object] {
            return NGEventLog::CMessage(L"%1: %2: modality LUT sequence with none or more than one item")
                   << object->GetInstanceUID().ToString() << tagModalityLUTSequence.ToString();
        });
        return;
    }
    m_table = CDLookupTable::ReadFrom(sequence->GetAt(0), true, meta.m_bSigned, false);
    if (!m_table)
        NModelLog::Log(NGEventLog::Error, 13525, [object] {
            return NGEventLog::CMessage(L"%1: failed to read modality LUT sequence")
                   << object->GetInstanceUID().ToString();
        });
}

void CDModalityLUT::WriteTo(CDDicomIOD* object) const {
    if (m_table) {
        auto item = std::make_unique<NDcm::CSet>();
        m_table->WriteTo(item.get());
        auto sequence = std::make_unique<NDcm::CSequence>();
        sequence->InsertSet(0, std::move(item));
        // ReadFrom prefers the rescale values, so any left behind would hide the table on the next
        // read.
        object->RemoveValue(tagRescaleIntercept);
        object->RemoveValue(tagRescaleSlope);
        object->RemoveValue(tagRescaleType);
        object->InsertValue(tagModalityLUTSequence, std::move(sequence));
        return;
    }
    // The object stays untouched: a stored slope of 0 would be read back as 1. Reading does not
    // produce 0, but the constructor accepts it.
    if (m_slope == 0) return;
    object->RemoveValue(tagModalityLUTSequence);
    object->InsertValue(tagRescaleIntercept, m_intercept);
    object->InsertValue(tagRescaleSlope, m_slope);
    // A transform made by the constructor has no type, hence the default.
    object->InsertValue(tagRescaleType, m_type.IsEmpty() ? CString(L"US") : m_type);
}
