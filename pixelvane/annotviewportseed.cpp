/*
 * Fills a new installation's viewport templates from a text file. Import does nothing when the
 * root key is already there; otherwise it reads the whole file, Parse turns it into sections keyed
 * by modality and level, and Write stores them in one transaction. Parse stops at the first bad
 * line, before anything is written, and Import logs the reason for a failure.
 */
#include "pixelvane/annotviewportseed.h"

#include "pixelvane/annotviewport.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace NVAnnotViewportSeed {

namespace {

constexpr const wchar_t* kRoot = L"ViewportAnnotations";

// Write joins this name into a key path, so a backslash in it would open another level of keys.
bool IsModalityName(const CString& name) {
    if (name.IsEmpty() || name.GetLength() > 16) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const wchar_t c = name[i];
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    }
    return true;
}

// The loop ends before the last table entry, so "Permanent" is not accepted as a place.
int PlaceId(const CString& name) {
    for (int id = 0; id < CVAnnotViewport::kPlaceCount; ++id)
        if (name == CVAnnotViewport::GetPlaces()[static_cast<std::size_t>(id)].valueName) return id;
    return -1;
}

bool Fail(CString* error, int line, const wchar_t* what) {
    error->Format(L"line %d: %s", line, what);
    return false;
}

} // namespace

bool Parse(const std::string& text, CSeed* seed, CString* error) {
    // After a failure seed still holds the sections read so far, so a caller uses it only when
    // Parse returns true.
    seed->clear();
    std::istringstream in(text);
    std::string raw;
    CLevel* level = nullptr;
    for (int number = 1; std::getline(in, raw); ++number) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        CString line = CString::FromUtf8(raw);
        CString trimmed = line;
        trimmed.Trim();
        // Skipped lines still count, so the number in an error matches the file. A # later in a
        // line is part of the text.
        if (trimmed.IsEmpty() || trimmed[0] == L'#') continue;
        if (trimmed[0] == L'[') {
            // A lone "[" fails here too, so the length given to Mid is never negative.
            if (trimmed[trimmed.GetLength() - 1] != L']') return Fail(error, number, L"a section ends with \"]\"");
            CString inner = trimmed.Mid(1, trimmed.GetLength() - 2);
            inner.Trim();
            const int blank = inner.Find(L' ');
            if (blank < 0) return Fail(error, number, L"a section names a modality and \"full\" or \"basic\"");
            const CString modality = inner.Left(blank);
            CString word = inner.Mid(blank + 1);
            word.Trim();
            if (!IsModalityName(modality)) return Fail(error, number, L"a modality is 1 to 16 letters, digits or \"_\"");
            if (word != L"full" && word != L"basic") return Fail(error, number, L"the level is \"full\" or \"basic\"");
            // Full and basic of one modality are separate sections; only a repeat of the same pair
            // is refused.
            const auto key = std::make_pair(modality, word == L"full");
            if (seed->count(key)) return Fail(error, number, L"the section was given before");
            level = &(*seed)[key];
            continue;
        }
        // The first "=" splits the line, so the text may hold more of them: "TopLeft = a=b" gives
        // the text "a=b".
        const int equals = line.Find(L'=');
        if (equals < 0) return Fail(error, number, L"a line is NAME = TEXT");
        if (!level) return Fail(error, number, L"a template line comes before any section");
        CString name = line.Left(equals), value = line.Mid(equals + 1);
        name.Trim();
        value.Trim();
        if (name == L"Caliper") {
            if (value != L"0" && value != L"1") return Fail(error, number, L"Caliper is 0 or 1");
            level->caliper = value == L"1" ? 1 : 0;
            continue;
        }
        const int id = PlaceId(name);
        if (id < 0) return Fail(error, number, L"unknown place name");
        // A place named again adds a further line after the earlier ones instead of replacing
        // them.
        level->lines[static_cast<std::size_t>(id)].Add(value);
    }
    return true;
}

bool Write(const CGKey& appKey, const CSeed& seed) {
    // The templates appear together or not at all: that the root exists is
    // what says they were imported, and a crash half-way must not say so.
    CGKey parent = appKey;
    CGKeyTransaction txn(parent);
    CGKey root;
    // An existing root makes Write fail, so templates already stored are not overwritten.
    if (!txn.IsActive() || root.OpenIfExists(parent, kRoot) || !root.Open(parent, kRoot, true)) return false;
    // An empty seed leaves this true, so the transaction ends as a success with the root alone.
    bool written = true;
    for (const auto& [key, level] : seed) {
        CGKey templates;
        written = templates.Open(root, key.first + (key.second ? L"\\full" : L"\\basic"), true);
        for (int id = 0; written && id < CVAnnotViewport::kPlaceCount; ++id) {
            const RG<CString>& lines = level.lines[static_cast<std::size_t>(id)];
            if (lines.GetSize() > 0)
                written = templates.SetTagRGCString(CVAnnotViewport::GetPlaces()[static_cast<std::size_t>(id)].valueName,
                                                    lines);
        }
        if (written && level.caliper >= 0) written = templates.SetTagDWORD(L"Caliper", static_cast<DWORD>(level.caliper));
        if (!written) break;
    }
    return txn.End(written);
}

bool Import(const CGKey& appKey, const CString& file) {
    CGKey existing;
    // The file is not even opened then, which keeps templates changed since the first import.
    if (existing.OpenIfExists(appKey, kRoot)) return true;
    const auto fail = [&](const CString& why) {
        NGEventLog::LogIf(NGEventLog::Error, 13279,
                          NGEventLog::CMessage(L"Seed viewport annotations %1 not imported: %2") << file << why);
        return false;
    };
    std::ifstream in(file.ToUtf8(), std::ios::binary);
    if (!in) return fail(L"the file cannot be read");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CSeed seed;
    CString error;
    if (!Parse(text, &seed, &error)) return fail(error);
    if (!Write(appKey, seed)) return fail(L"the configuration cannot be written");
    return true;
}

} // namespace NVAnnotViewportSeed
