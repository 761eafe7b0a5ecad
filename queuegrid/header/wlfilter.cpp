// Column filters: the values of one tag met in the list, each checked or not.
#include "queuegrid/header/wlfilter.h"

#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagwidgets/displayconv.h"

namespace {

// Maps empty text to the one name the value list uses for it, so that an item without a value and
// the literal text "[Unknown]" share a single element. FindElement and Add(CString) pass their
// text through here before they compare.
CString FilterValueText(const CString& text) { return text.IsEmpty() ? CString(CUIWLFilter::kUnknown) : text; }

} // namespace

CUIWLFilter::CUIWLFilter(unsigned long tag, bool mustBeSaved) : m_mustBeSaved(mustBeSaved), m_tag(tag) {}

CUIWLFilter::CUIWLFilter(const CUIWLFilter& other)
    : CRefObject(), m_initialSet(other.m_initialSet), m_mustBeSaved(true), m_tag(other.m_tag),
      m_description(other.m_description), m_enabled(other.m_enabled), m_initial(other.m_initial) {}

void CUIWLFilter::SetInitial(const RG<CString>& initial) {
    m_initial = initial;
    for (int i = 0; i < m_initial.GetSize(); ++i) {
        // The asterisk is a marker and not a value, so it leaves the list and lives on in
        // m_initialSet. {"CT", "*"} becomes {"CT"} with the flag true; {"CT"} alone gives false.
        // Elements already in m_values keep their marks.
        if (m_initial[i] == L"*") {
            m_initial.RemoveAt(i);
            m_initialSet = true;
            return;
        }
    }
    m_initialSet = false;
}

int CUIWLFilter::FindElement(CString text) const {
    text = FilterValueText(text);
    for (int i = 0; i < m_values.GetSize(); ++i)
        if (m_values[i].GetDescription().CompareNoCase(text) == 0) return i;
    return -1;
}

int CUIWLFilter::FindCreateElement(CString text) {
    const int found = FindElement(text);
    if (found >= 0) return found;
    // Made as "[Unknown]", the empty value is found again next time.
    return m_values.Add(CUIWLFilterElm(FilterValueText(text), m_initialSet));
}

bool CUIWLFilter::Add(CString text) {
    text = FilterValueText(text);
    for (int i = m_values.GetSize() - 1; i >= 0; --i)
        if (m_values[i].GetDescription().CompareNoCase(text) == 0) return false;
    m_values.Add(CUIWLFilterElm(text, m_initialSet));
    return true;
}

bool CUIWLFilter::Add(const NDcm::CValue* value) {
    RG<CString> strings;
    // A null, unreadable or empty value counts as one empty text and so lands under "[Unknown]".
    if (!value || !value->Get(&strings) || strings.IsEmpty()) return Add(CString());
    bool added = false;
    // Elements are stored by display text, and IsSet converts in the same way; if only one of the
    // two did, the lookups would miss.
    for (const CString& s : strings)
        if (Add(NVevavAzo::GetDisplayString(NDcm::CTag(static_cast<unsigned int>(m_tag)), s))) added = true;
    return added;
}

// A value not met yet gets its element here, so the mark is waiting when Add meets the value later
// and leaves the element alone.
void CUIWLFilter::Set(CString text) { m_values[FindCreateElement(text)].Set(); }

void CUIWLFilter::Clear(CString text) { m_values[FindCreateElement(text)].Clear(); }

void CUIWLFilter::SetAll() {
    // The flag changes too, so values met after this call start checked like the present ones.
    m_initialSet = true;
    for (CUIWLFilterElm& value : m_values) value.Set();
}

void CUIWLFilter::ClearAll() {
    m_initialSet = false;
    for (CUIWLFilterElm& value : m_values) value.Clear();
}

bool CUIWLFilter::IsSet(CString text) const {
    const int found = FindElement(text);
    return found < 0 || m_values[found].IsSet();
}

bool CUIWLFilter::IsSet(const NDcm::CValue* value) const {
    RG<CString> strings;
    if (!value || !value->Get(&strings) || strings.IsEmpty()) return IsSet(CString());
    // One passing string is enough: with A unchecked and B checked, an item holding both stays
    // visible.
    for (const CString& s : strings)
        if (IsSet(NVevavAzo::GetDisplayString(NDcm::CTag(static_cast<unsigned int>(m_tag)), s))) return true;
    return false;
}

bool CUIWLFilter::Exists(CString text) const { return FindElement(text) >= 0; }

void CUIWLFilter::Remove(CString text) {
    for (int i = 0; i < m_values.GetSize(); ++i) {
        if (m_values[i].GetDescription().CompareNoCase(text) == 0) {
            m_values.RemoveAt(i);
            return;
        }
    }
}

bool CUIWLFilter::IsFilterApplied() const {
    // An empty list counts as no filter.
    for (const CUIWLFilterElm& value : m_values)
        if (!value.IsSet()) return true;
    return false;
}

bool CUIWLFilter::AddToQuery(NDcm::CSet* keys) const {
    CString joined;
    for (const CUIWLFilterElm& value : m_values) {
        if (!value.IsSet()) continue;
        // The backslash separates the values of a multi-valued DICOM element: checked CT and MR
        // give CT\MR.
        if (!joined.IsEmpty()) joined += L'\\';
        joined += FilterValueText(value.GetDescription());
    }
    if (joined.IsEmpty() || !keys) return false;
    return keys->InsertValue(NDcm::CTag(static_cast<unsigned int>(m_tag)), joined);
}
