#include "pixelvane/langtable.h"

#include "basecraft/gkey.h"
#include "modelcore/quantity.h"

#include <array>
#include <atomic>
#include <charconv>

namespace {

const wchar_t* const kDefaults[] = {
    L"Font/Color...", L"Line Style", L"Solid", L"Dash", L"Dot", L"Dash Dot", L"Dash Dot Dot", L"Only for shutters",
    L"Only for InvWindowROIs", L"Only for ImageOverlays", L"For All", L"Keep Settings", L"Insert Image or Frame...",
    L"Insert Image...", L"Insert Previous Image", L"Insert Next Image", L"Insert Previous Frame",
    L"Insert Next Frame", L"Show Info", L"Cut", L"Copy", L"Export Info", L"Edit Text", L"Calibration", L"Delete",
    L"Count", L"Min", L"Max", L"Sum", L"Average", L"Std.Dev.", L"Area", L"Perimeter", L"Pixel Statistics",
    L"----------------", L"(No statistics)", L"Shutter", L"Inverted window", L"Image Overlay", L"RGB(%1,%2,%3)",
    L"Image Decompression Failed", L"Image Surface returned an errror", L"Subjected to lossy compression",
    L"Derived", L"Not intended for diagnostic use with Mammography images", L"Multiple Filters; Last : %1",
    L"Filter: %1", L"Unknown", L"Window", L"Uncalibrated", L"<None>", L"- ?", L"%1 %", L"%1 dB", L"%1 cm",
    L"%1 sec", L"%1 Hz", L"%1 dB/sec", L"%1 cm/sec", L"%1 cm\u00b2", L"%1 cm\u00b2/sec", L"%1 cm\u00b3",
    L"%1 cm\u00b3/sec", L"%1 degrees", L"%1 units", L"%1 pixels", L"%1 inches", L"%1 inches\u00b2", L"%1 mm",
    L"%1 mm\u00b2", L"Marker", L"Text", L"Distance", L"Angle", L"Profile", L"COBB", L"Probe", L"Spine label",
    L"ROI", L"Image format not supported", L"Error drawing image", L"Unknown error", L"RAO", L"LAO", L"CRA", L"CAU",
    L"BIPLANE A", L"BIPLANE B", L"Median", L"Minimum", L"Maximum", L"(imager)", L"SINGLE PLANE FRONTAL",
    L"SINGLE PLANE LATERAL", L"BIPLANE FRONTAL", L"BIPLANE LATERAL",
};
static_assert(std::size(kDefaults) == LE_ENTRY_COUNT);

std::array<CString, LE_ENTRY_COUNT>& Table() {
    static auto* table = [] {
        auto* t = new std::array<CString, LE_ENTRY_COUNT>;
        for (int i = 0; i < LE_ENTRY_COUNT; ++i) (*t)[static_cast<std::size_t>(i)] = kDefaults[i];
        return t;
    }();
    return *table;
}

bool Inside(ELanguageEntry entry) { return entry >= 0 && entry < LE_ENTRY_COUNT; }

// The configured imager label, trimmed, else the table's; kept once asked.
const CString& ImagerText() {
    static const CString text = [] {
        CString configured;
        CGKey key;
        if (key.OpenApp(L"modules\\Common\\ImageAnnotations\\Distance", false, false))
            configured = key.GetTagCString(L"ImagerString", CString());
        configured.Trim();
        return configured.IsEmpty() ? Table()[LE_IMAGER] : configured;
    }();
    return text;
}

std::atomic<bool> g_displayUncalibrated{true};

ELanguageEntry UnitEntry(int unit) {
    if (unit >= 0 && unit <= 12) return static_cast<ELanguageEntry>(LE_UNIT_NONE + unit);
    if (unit >= -6 && unit <= -1) return static_cast<ELanguageEntry>(LE_UNIT_UNITS - 1 - unit);
    return LE_ENTRY_COUNT;
}

bool Hidden(int unit) { return (unit == -1 || unit == -2) && !g_displayUncalibrated; }

CString Fill(ELanguageEntry entry, const CString& value) {
    CString text = NVLanguageTable::GetString(entry);
    text.Replace(L"%1", value.GetString());
    return text;
}

} // namespace

namespace NVLanguageTable {

CString GetString(ELanguageEntry entry) {
    if (!Inside(entry)) return CString();
    if (entry == LE_IMAGER) return ImagerText();
    return Table()[static_cast<std::size_t>(entry)];
}

void SetString(ELanguageEntry entry, const CString& text) {
    if (Inside(entry)) Table()[static_cast<std::size_t>(entry)] = text;
}

} // namespace NVLanguageTable

namespace NUnitName {

CString FormatValueUnit(const CQuantity& quantity) {
    if (Hidden(quantity.m_unit)) return NVLanguageTable::GetString(LE_UNCALIBRATED);
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, quantity.m_value, std::chars_format::fixed, 2);
    return Fill(UnitEntry(quantity.m_unit), CString::FromUtf8(std::string_view(digits, end.ptr - digits)));
}

CString GetUnitName(const CQuantity& quantity) {
    if (Hidden(quantity.m_unit)) return NVLanguageTable::GetString(LE_UNCALIBRATED);
    return Fill(UnitEntry(quantity.m_unit), CString());
}

void SetDisplayUncalibratedMeasurements(bool display) { g_displayUncalibrated = display; }

bool GetDisplayUncalibratedMeasurements() { return g_displayUncalibrated; }

} // namespace NUnitName

CVDrawingException::CVDrawingException(ELanguageEntry entry)
    : CGException(NVLanguageTable::GetString(entry)), m_entry(entry) {}
