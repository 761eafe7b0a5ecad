// The tag-template formatter: turns a template such as
// "@00200011@/@00200013@" or "@0040A043[0]00080104@" into display text,
// each reference between two "@" replaced by a value from the objects, data
// sets, derived study and series values, special tags or named texts that
// the caller gives it. One handler per formatting job, on one thread.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

#include <memory>
#include <vector>

class CDDicomIOD;
class CDSetAsIOD;
class CDSeries;
class CDStudy;

namespace NDcm {
class CSet;
class CValue;
} // namespace NDcm

namespace NVevavAzo {

// Named texts for references by name, e.g. "@SeriesIndex@".
class CMapStrLookup {
public:
    CMapStrLookup() = default;
    // count entries with empty names and texts, to be set by index.
    explicit CMapStrLookup(int count);

    int SetAt(const CString& name, int number);
    int SetAt(const CString& name, const CString& text);
    // The index must be below the entry count.
    int SetAt(int index, const CString& name, int number);
    int SetAt(int index, const CString& name, const CString& text);
    // The text of the first entry of that name (case-sensitive).
    bool Lookup(const CString& name, CString* text) const;

private:
    RG<CString> m_names;
    RG<CString> m_texts;
};

class CTagHandler {
public:
    // display: values are converted to their display form.
    explicit CTagHandler(bool display);
    ~CTagHandler();
    CTagHandler(const CTagHandler&) = delete;
    CTagHandler& operator=(const CTagHandler&) = delete;

    // Must outlive every formatting call.
    void SetMap(const CMapStrLookup& map) { m_map = &map; }
    // The object, not null, stays the caller's and must outlive formatting.
    void AddIOD(const CDDicomIOD* iod);
    // A view of the set itself, no copy; later changes of it are seen.
    void AddSet(const NDcm::CSet& set);
    // The values computed from the study or series, then its first object.
    void AddStudy(const CDStudy& study);
    void AddSeries(const CDSeries& series);
    void RemoveAll();

    // The formatted text, also when the template is faulty.
    CString Format(const CString& text) const;
    // Each line formatted; faulty lines, and with dropEmpty lines whose
    // references all gave empty text, are left out; joined with CR LF.
    CString Format(const RG<CString>& lines, bool dropEmpty) const;

    // A process-wide special tag answered before any source is asked.
    static void RegisterSpecialTag(NDcm::CTag tag, const CString& text);

private:
    bool FormatImpl(CString* result, const CString& text, bool* hasContent) const;
    bool FormatTag(CString* result, const CString& reference, int index) const;
    const NDcm::CValue* FindValue(NDcm::CTag tag) const;

    std::vector<const CDDicomIOD*> m_sources;
    bool m_display;
    const CMapStrLookup* m_map = nullptr;
    std::vector<std::unique_ptr<CDSetAsIOD>> m_views;
    std::unique_ptr<NDcm::CSet> m_derived;
};

} // namespace NVevavAzo
