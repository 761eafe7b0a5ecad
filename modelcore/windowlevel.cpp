#include "modelcore/windowlevel.h"

#include "modelcore/lookuptable.h"
#include "modelcore/modellog.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/setasiod.h"
#include "modelcore/voitags.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <cmath>
#include <memory>

using namespace NVoiTags;

namespace {

// The text forms; the palette has none.
const struct {
    EDWindowFunction function;
    const wchar_t* name;
} kFunctionNames[] = {{WF_LINEAR, L"LINEAR"},         {WF_VOILUT, L"VOILUT"},     {WF_EXPONENTIAL, L"EXPONENTIAL"},
                      {WF_LOGARITHMIC, L"LOGARITHMIC"}, {WF_SIGMOID1, L"SIGMOID1"}, {WF_SIGMOID2, L"SIGMOID2"},
                      {WF_LINEAR_EXACT, L"LINEAR_EXACT"}};

} // namespace

bool CDMinMaxPrime::IsInteger() const { return std::floor(m_min) == m_min && std::floor(m_maxPrime) == m_maxPrime; }

CDWindowLevel::CDWindowLevel(EDWindowType type) { Init(type, CString(), CDMinMaxPrime(0, 0), WF_LINEAR, 0, 0); }

CDWindowLevel::CDWindowLevel(const CDMinMaxPrime& range, EDWindowType type, const CString& name) {
    Init(type, name, range, WF_LINEAR, 0, 0);
}

CDWindowLevel::CDWindowLevel(const CDMinMaxPrime& range, EDWindowFunction function, double slope, double param0,
                             EDWindowType type, const CString& name) {
    Init(type, name, range, function, slope, param0);
}

CDWindowLevel::CDWindowLevel(const CDLookupTable* table) : m_table(table) {
    const CDMinMaxPrime range =
        table ? CDMinMaxPrime(table->GetFirstMappedIndex(),
                              static_cast<double>(table->GetFirstMappedIndex()) + table->GetMappedEntryCount())
              : CDMinMaxPrime(0, 1);
    Init(WT_DICOM, table ? table->GetName() : CString(), range, WF_VOILUT, 0, 0);
}

CDWindowLevel::CDWindowLevel(const CDMinMaxPrime& range, const CDPaletteColorLUT* palette) : m_palette(palette) {
    Init(WT_DERIVED, CString(), range, WF_PALETTE, 0, 0);
}

CDWindowLevel::CDWindowLevel(const CDWindowLevel& other) = default;
CDWindowLevel& CDWindowLevel::operator=(const CDWindowLevel& other) = default;
CDWindowLevel::~CDWindowLevel() = default;

void CDWindowLevel::Init(EDWindowType type, const CString& name, const CDMinMaxPrime& range, EDWindowFunction function,
                         double slope, double param0) {
    m_type = type;
    m_min = range.m_min;
    m_maxPrime = range.m_maxPrime;
    m_function = function;
    m_slope = slope;
    m_param0 = param0;
    m_nameIsDefault = false;
    if (type == WT_AUTO)
        m_name = L"Auto";
    else if (type == WT_FULL_RANGE)
        m_name = L"Full range";
    else if (name.IsEmpty())
        m_nameIsDefault = true;
    else
        m_name = name;
}

CString CDWindowLevel::ToString(EDWindowFunction function) {
    for (const auto& f : kFunctionNames)
        if (f.function == function) return f.name;
    return L"LINEAR";
}

EDWindowFunction CDWindowLevel::FromString(const CString& text) {
    for (const auto& f : kFunctionNames)
        if (text.CompareNoCase(f.name) == 0) return f.function;
    return WF_LINEAR;
}

CString CDWindowLevel::GetDefaultExplanation() const {
    CString text;
    text.Format(L"%lg/%lg", GetCenter(), GetWidth());
    return text;
}

CString CDWindowLevel::GetDisplayName() const {
    if (m_function == WF_LINEAR) return Name();
    return Name() + L" (" + GetDefaultExplanation() + L")";
}

CString CDWindowLevel::GetRegistryName() const {
    CString name = Name();
    name.Replace(L'/', L'_');
    return name;
}

bool CDWindowLevel::IsPersistable() const {
    return m_function == WF_LINEAR || m_function == WF_VOILUT || m_function == WF_PALETTE;
}

bool CDWindowLevel::IsStandardFunction() const {
    return m_function == WF_LINEAR || m_function == WF_LINEAR_EXACT ||
           (m_function == WF_SIGMOID1 && m_slope == kStandardSigmoidSlope && m_param0 == 0);
}

double CDWindowLevel::MapValue(double x, double yMin, double yMax) const {
    const double range = yMax - yMin;
    const double c = GetCenter(), w = GetWidth();
    if (m_function == WF_VOILUT && m_table) {
        const double entry = m_table->GetVOILUTEntry((x - m_min) / w);
        const double top = std::ldexp(1.0, m_table->GetBitsPerEntry()) - 1;
        return yMin + entry / top * range;
    }
    if (!(w > 0)) return x <= m_min ? yMin : yMax;
    if (m_function == WF_SIGMOID1 && IsStandardFunction())
        return yMin + range / (1 + std::exp(-kStandardSigmoidSlope * (x - c) / w));
    if (m_function == WF_LINEAR_EXACT) {
        if (x <= m_min) return yMin;
        if (x > m_maxPrime) return yMax;
        return ((x - c) / w + 0.5) * range + yMin;
    }
    // Bins of one value: min maps to the bottom, max prime - 1 to the top.
    if (x <= m_min) return yMin;
    if (x > m_maxPrime - 1) return yMax;
    return (x - m_min) / (w - 1) * range + yMin;
}

CDWindowLevel CDWindowLevel::GetUpdatedWindowLevel(const CDMinMaxPrime& range) const {
    CDWindowLevel updated(range, m_function, m_slope, m_param0, WT_DERIVED, CString());
    updated.m_table = m_table;
    updated.m_palette = m_palette;
    return updated;
}

CDWindowLevel CDWindowLevel::ReadFrom(const NDcm::CSet& set, bool lutSigned) {
    if (const NDcm::CValue* value = set.FindValue(tagVOILUTSequence)) {
        const NDcm::CSequence* sequence = value->GetSequence();
        ref_ptr<const CDLookupTable> table;
        if (sequence && sequence->GetSize() > 0)
            table = CDLookupTable::ReadFrom(sequence->GetAt(0), false, lutSigned, false);
        if (table) return CDWindowLevel(table.get());
        NModelLog::Log(NGEventLog::Error, 13532, [] { return NGEventLog::CMessage(L"failed to read VOI LUT"); });
        return CDWindowLevel(WT_NONE);
    }
    const CString explanation = set.GetString(tagWindowExplanation);
    double center = 0, width = 0;
    if (!set.GetValue(tagWindowCenter, &center) || !set.GetValue(tagWindowWidth, &width)) {
        NModelLog::Log(NGEventLog::Error, 13533, [] {
            return NGEventLog::CMessage(L"failed to read Window Center or Width (%1 or %2)")
                   << tagWindowCenter.ToString() << tagWindowWidth.ToString();
        });
        return CDWindowLevel(WT_NONE);
    }
    const CDMinMaxPrime range = CDMinMaxPrime::FromCW(center, width);
    const NDcm::CSequence* palettes = set.GetSequence(tagPrivatePaletteSequence);
    if (palettes && palettes->GetSize() == 1) {
        ref_ptr<CDPaletteColorLUT> palette(new CDPaletteColorLUT());
        const CDSetAsIOD view(palettes->GetAt(0));
        if (palette->ReadFrom(&view)) return CDWindowLevel(range, palette.get());
    }
    CString function = set.GetString(tagVOILUTFunction);
    function.Trim();
    if (function == L"SIGMOID")
        return CDWindowLevel(range, WF_SIGMOID1, kStandardSigmoidSlope, 0, WT_DICOM, explanation);
    if (function == L"LINEAR_EXACT") return CDWindowLevel(range, WF_LINEAR_EXACT, 0, 0, WT_DICOM, explanation);
    return CDWindowLevel(range, WT_DICOM, explanation);
}

void CDWindowLevel::WriteCenterWidth(NDcm::CSet* set) const {
    set->InsertValue(tagWindowCenter, GetCenter());
    set->InsertValue(tagWindowWidth, GetWidth());
    if (const CString name = Name(); !name.IsEmpty()) set->InsertValue(tagWindowExplanation, name);
    if (m_function == WF_SIGMOID1 && IsStandardFunction()) {
        set->InsertValue(tagVOILUTFunction, L"SIGMOID");
        return;
    }
    if (m_function == WF_LINEAR_EXACT) {
        set->InsertValue(tagVOILUTFunction, L"LINEAR_EXACT");
        return;
    }
    set->RemoveValue(tagVOILUTFunction);
    if (m_function != WF_LINEAR && m_function != WF_VOILUT && m_function != WF_PALETTE)
        NModelLog::Log(NGEventLog::Warning, 13534, [this] {
            return NGEventLog::CMessage(L"window function %1 (%2, %3) of \"%4\" cannot be stored in DICOM: "
                                        L"saved as a linear window")
                   << ToString(m_function) << m_slope << m_param0 << Name();
        });
}

void CDWindowLevel::WriteTo(NDcm::CSet* set) const {
    if (m_function == WF_VOILUT && m_table) {
        auto item = std::make_unique<NDcm::CSet>();
        m_table->WriteTo(item.get());
        auto sequence = std::make_unique<NDcm::CSequence>();
        sequence->InsertSet(0, std::move(item));
        set->InsertValue(tagVOILUTSequence, std::move(sequence));
        return;
    }
    if (m_function == WF_PALETTE && m_palette) {
        auto item = std::make_unique<NDcm::CSet>();
        {
            CDSetAsIOD view(item.get());
            m_palette->WriteTo(&view);
        }
        auto sequence = std::make_unique<NDcm::CSequence>();
        sequence->InsertSet(0, std::move(item));
        set->InsertValue(tagPrivatePaletteSequence, std::move(sequence));
    }
    WriteCenterWidth(set);
}
