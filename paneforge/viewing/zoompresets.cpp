/*
 * Translates between preset names such as "2" or "3:2" and a zoom type with a factor, and keeps
 * the list of presets for the process. A preset made from a name is parsed first and then named
 * again from the resulting zoom. Load empties the list and passes the built-in names, then the
 * stored ones, through InsertSorted, which counts on the list being in order already; Save writes
 * the names back in list order. The selection is an index into that list, so operations that shift
 * entries have to reset it. Observers learn of changes by comparing their own stamp with the
 * manager's.
 */
#include "paneforge/viewing/zoompresets.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "platform/cruntime.h"

#include <cmath>
#include <cwctype>
#include <limits>
#include <mutex>

namespace {

constexpr const wchar_t* kZoomDefaultNames = L"1\n2\n3\n4\n1:1\n2:1\n3:1\n4:1";
constexpr const wchar_t* kZoomPresetsValue = L"ZoomPresets";
constexpr double kZoomMaxFactor = 100.0;
// A factor this close to a whole number is taken as that number.
constexpr double kZoomSnap = 0.05;
constexpr int kZoomPresetsNotRead = 11524, kZoomPresetsNotWritten = 11525;

// The zoom of a default-constructed preset: no type yet.
const CVZoom kZoomNone(static_cast<CVZoom::EType>(0), 1.0);

// Reads one number as "%lf" does (leading white space skipped) in the C
// locale, so that stored names read alike whatever the user's locale.
bool ReadZoomNumber(const wchar_t*& text, double* value) {
    while (std::iswspace(static_cast<wint_t>(*text))) ++text;
    wchar_t* end = nullptr;
    const double v = NPlat::WideToDoubleC(text, &end);
    if (!end || end == text) return false;
    *value = v;
    // Moves the caller's pointer past the number, so ScanZoomName can go on at the colon.
    text = end;
    return true;
}

// Reads one integer as "%d" does.
bool ReadZoomInteger(const wchar_t* text) {
    while (std::iswspace(static_cast<wint_t>(*text))) ++text;
    // Only the presence of an integer matters to the caller, so its value is not read.
    if (*text == L'+' || *text == L'-') ++text;
    return std::iswdigit(static_cast<wint_t>(*text)) != 0;
}

// The numbers that "%lf:%lf %d" reads from the text (0 to 3).
int ScanZoomName(const wchar_t* text, double* first, double* second) {
    if (!ReadZoomNumber(text, first)) return 0;
    if (*text != L':') return 1;
    ++text;
    // A colon without a number after it still counts as one number: "2:" reads like "2".
    if (!ReadZoomNumber(text, second)) return 1;
    // A trailing integer gives 3, which NameToFactorAndType refuses, as in "2:1+5". Other trailing
    // text is ignored: "2:1x" gives 2.
    return ReadZoomInteger(text) ? 3 : 2;
}

// The built-in names, split at "\n".
RG<CString> ZoomDefaultNames() {
    RG<CString> names;
    const std::wstring text = kZoomDefaultNames;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        // The last name has no newline behind it and ends with the text; start then becomes size +
        // 1, which ends the loop.
        if (end == std::wstring::npos) end = text.size();
        names.Add(CString(text.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

CString FormatZoomFactor(const char* format, double factor) {
    char buffer[64];
    const int n = NPlat::FormatDoubleC(buffer, sizeof buffer, format, factor);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? CString::FromUtf8(buffer) : CString();
}

std::mutex s_zoomPresetSect;
std::unique_ptr<CUIZoomPresetMgr> s_zoomPresetMgr;

} // namespace

// ---- CZoomPreset --------------------------------------------------------------

CZoomPreset::CZoomPreset() : m_zoom(kZoomNone) {}

CZoomPreset::CZoomPreset(const CVZoom& zoom) : m_zoom(zoom) { m_bValid = FactorAndTypeToName(); }

CZoomPreset::CZoomPreset(const CString& name) : m_strName(name), m_zoom(kZoomNone) {
    // The order matters: when parsing fails the second step is skipped, so the name stays as it
    // was given and the zoom keeps type 0.
    m_bValid = NameToFactorAndType() && FactorAndTypeToName();
}

const wchar_t* CZoomPreset::GetDefaultNames() { return kZoomDefaultNames; }

bool CZoomPreset::IsDefault() const {
    for (const CString& name : ZoomDefaultNames())
        if (name.Str() == m_strName.Str()) return true;
    return false;
}

bool CZoomPreset::IsIntegerValue() const {
    // Beyond the range of an unsigned integer the conversion is undefined;
    // such factors never come out of a name (they are capped at 100).
    const double factor = m_zoom.GetFactor();
    // Written as a negated comparison so that a factor that is not a number is refused as well.
    if (!(factor >= 0.0) || factor > static_cast<double>(std::numeric_limits<unsigned>::max())) return false;
    return factor == static_cast<double>(static_cast<unsigned>(factor));
}

bool CZoomPreset::NameToFactorAndType() {
    CString name = m_strName;
    // Scanning stops at a space before the colon, so "2 : 1" would otherwise be read as the
    // relative zoom "2".
    name.Remove(L' ');
    if (name.IsEmpty()) return false;
    double first = 0.0, second = 0.0;
    const int count = ScanZoomName(name.Str().c_str(), &first, &second);
    if ((count != 1 && count != 2) || !(first > 0.0)) return false;
    double factor = first;
    if (count == 2) {
        if (!(second > 0.0)) return false;
        factor = first / second;
    }
    // The cap applies to the quotient and not to the numbers typed: "500:2" is 250 and becomes
    // 100, while "500:10" stays 50. A single number gives a relative zoom, a pair an absolute one.
    if (factor > kZoomMaxFactor) factor = kZoomMaxFactor;
    m_zoom = CVZoom(count == 1 ? CVZoom::RELATIVE : CVZoom::ABSOLUTE, factor);
    return true;
}

bool CZoomPreset::FactorAndTypeToName() {
    double factor = m_zoom.GetFactor();
    // Not a number or infinite has no name either.
    if (!(factor > 0.0) || !std::isfinite(factor)) return false;
    CString name;
    if (IsIntegerValue()) {
        name.Format(L"%u", static_cast<unsigned>(factor));
    } else {
        const double whole = std::floor(factor + 0.5);
        // "2.98" lies within 0.05 of 3 and becomes 3, named "3.00" because the whole-number form
        // was ruled out before snapping. The test on whole keeps a tiny factor such as 0.03 from
        // snapping to zero.
        if (std::fabs(factor - whole) < kZoomSnap && whole > 0.0) factor = whole;
        name = FormatZoomFactor("%0.2lf", factor);
        // Stores the snapped factor so that zoom and name agree. Other factors are rounded in the
        // name only: "4:3" is named "1.33:1" while the zoom keeps 1.333...
        m_zoom = CVZoom(m_zoom.GetType(), factor);
    }
    switch (m_zoom.GetType()) {
    case CVZoom::RELATIVE:
        break;
    case CVZoom::ABSOLUTE:
        name += L":1";
        break;
    default:
        return false;
    }
    // Assigned only once the type is known to have a name, so a refusal leaves the earlier name in
    // place.
    m_strName = name;
    return true;
}

// ---- CUIZoomPresetMgr -----------------------------------------------------------

CUIZoomPresetMgr* CUIZoomPresetMgr::Instance() {
    // The lock covers the creation only, not later use of the manager. The pointer stays owned
    // here, so callers must not delete it.
    std::lock_guard<std::mutex> lock(s_zoomPresetSect);
    if (!s_zoomPresetMgr) s_zoomPresetMgr = std::make_unique<CUIZoomPresetMgr>();
    return s_zoomPresetMgr.get();
}

CUIZoomPresetMgr::CUIZoomPresetMgr() { MarkChanged(); }

CUIZoomPresetMgr::~CUIZoomPresetMgr() = default;

int CUIZoomPresetMgr::SetCurSel(int index) {
    if (index != m_nCurSel) {
        if (index < 0 || index >= GetPresetCount()) index = -1;
        m_nCurSel = index;
    }
    return index;
}

int CUIZoomPresetMgr::SetCurSel(const CZoomPreset& preset) {
    MarkChanged();
    const int pos = GetCurPos(preset);
    if (m_nCurSel == -1 || m_nCurSel != pos) m_nCurSel = pos;
    return pos;
}

int CUIZoomPresetMgr::GetCurPos(const CZoomPreset& preset) const {
    for (int i = 0; i < GetPresetCount(); ++i)
        if (m_presets[i].GetZoom() == preset.GetZoom()) return i;
    return -1;
}

bool CUIZoomPresetMgr::IsSel(const CZoomPreset& preset) const {
    const int pos = GetCurPos(preset);
    // Without the test for pos, an unlisted preset would count as selected whenever nothing is
    // selected, since both are -1.
    return pos >= 0 && pos == m_nCurSel;
}

int CUIZoomPresetMgr::InsertSorted(const CZoomPreset& preset) {
    m_nCurSel = -1;
    const CVZoom& zoom = preset.GetZoom();
    int i = 0;
    for (; i < GetPresetCount(); ++i) {
        const CVZoom& listed = m_presets[i].GetZoom();
        const bool before = listed.GetType() < zoom.GetType() ||
                            (listed.GetType() == zoom.GetType() && listed.GetFactor() < zoom.GetFactor());
        if (!before) break;
    }
    // The scan stopped at the first entry that does not sort before the new one, so in an ordered
    // list an equal zoom can only be here. Finding it moves the selection without marking a
    // change.
    if (i < GetPresetCount() && m_presets[i].GetZoom() == zoom) {
        m_nCurSel = i;
        return i;
    }
    m_presets.InsertAt(i, preset);
    m_nCurSel = i;
    MarkChanged();
    return i;
}

void CUIZoomPresetMgr::AddPreset(const CZoomPreset& preset) { m_presets.Add(preset); }

void CUIZoomPresetMgr::RemovePreset(int index) {
    m_presets.RemoveAt(index);
    // Entries behind the removed one move down, so the old index could name another preset.
    m_nCurSel = -1;
    MarkChanged();
}

int CUIZoomPresetMgr::Load(const CGKey& key) {
    m_presets.RemoveAll();
    for (const CString& name : ZoomDefaultNames()) InsertSorted(CZoomPreset(name));
    // Stored presets add to the defaults; duplicates of them are dropped.
    CGKey presetsKey;
    if (!presetsKey.Open(key, CString(), true))
        NGEventLog::LogIf(NGEventLog::Information, kZoomPresetsNotRead,
                          NGEventLog::CMessage(L"Zooming presets cannot be read from registry. "));
    RG<CString> names;
    presetsKey.GetTagRGCString(&names, kZoomPresetsValue, kZoomDefaultNames);
    for (const CString& name : names) InsertSorted(CZoomPreset(name));
    // Each InsertSorted left its own entry selected; a freshly loaded list starts with no
    // selection.
    m_nCurSel = -1;
    MarkChanged();
    return 1;
}

int CUIZoomPresetMgr::Save(const CGKey& key) {
    CGKey presetsKey;
    if (!presetsKey.Open(key, CString(), true))
        NGEventLog::LogIf(NGEventLog::Information, kZoomPresetsNotWritten,
                          NGEventLog::CMessage(L"Zooming presets cannot be read from registry. "));
    RG<CString> names;
    // The built-in presets are written too; on the next Load they meet their equals in the list
    // and are not added twice.
    for (const CZoomPreset& preset : m_presets) names.Add(preset.GetName());
    // (Presets saved unchanged at every close leave the store alone.)
    presetsKey.SetTagRGCString(kZoomPresetsValue, names, true);
    return 1;
}

bool CUIZoomPresetMgr::HasChanged(COstrelTick* stamp) const {
    // Tests for a difference and not for a later time, so a clock set back still shows as a
    // change. Several changes between two polls are reported as one.
    if (*stamp == m_tickChanged) return false;
    *stamp = m_tickChanged;
    return true;
}

void CUIZoomPresetMgr::MarkChanged() {
    // Two changes within one tick of the clock must still read as two: an
    // observer that polled between them would otherwise miss the second.
    COstrelTick now = COstrelTick::GetCurrent();
    if (now == m_tickChanged) now += COstrelTick(std::int32_t{1});
    m_tickChanged = now;
}
