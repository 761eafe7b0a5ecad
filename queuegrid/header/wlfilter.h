// Column filters of a worklist view: for one tag, the values met in the
// list, each with a check mark; items whose value is unchecked are hidden.
// The empty value is the text "[Unknown]".
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

namespace NDcm {
class CSet;
class CValue;
} // namespace NDcm

class CUIWLFilterElm {
public:
    CUIWLFilterElm() = default;
    CUIWLFilterElm(const CString& description, bool set) : m_description(description), m_set(set) {}

    const CString& GetDescription() const { return m_description; }
    bool IsSet() const { return m_set; }
    void Set() { m_set = true; }
    void Clear() { m_set = false; }

private:
    CString m_description;
    bool m_set = false;
};

class CUIWLFilter : public CRefObject {
public:
    static constexpr const wchar_t* kUnknown = L"[Unknown]";

    CUIWLFilter(unsigned long tag, bool mustBeSaved);
    // Flags, tag, description and initial values; no values; always saved.
    CUIWLFilter(const CUIWLFilter& other);
    CUIWLFilter& operator=(const CUIWLFilter&) = delete;

    void SetTag(unsigned long tag) { m_tag = tag; }
    unsigned long GetTag() const { return m_tag; }
    void SetDescription(const CString& description) { m_description = description; }
    const CString& GetDescription() const { return m_description; }
    void Enable(bool enable) { m_enabled = enable; }
    bool IsEnabled() const { return m_enabled; }
    bool MustBeSaved() const { return m_mustBeSaved; }
    bool IsInitialSet() const { return m_initialSet; }
    const RG<CString>& GetInitial() const { return m_initial; }
    const RG<CUIWLFilterElm>& GetFilterElements() const { return m_values; }
    // A "*" entry means: values met later start checked.
    void SetInitial(const RG<CString>& initial);

    // False when the value exists (ignoring case).
    bool Add(CString text);
    // Each string of the value by its display text; true when any was new.
    bool Add(const NDcm::CValue* value);
    void Set(CString text);
    void Clear(CString text);
    void SetAll();
    void ClearAll();
    // An unknown value passes.
    bool IsSet(CString text) const;
    bool IsSet(const NDcm::CValue* value) const;
    bool Exists(CString text) const;
    void Remove(CString text);
    void RemoveAll() { m_values.RemoveAll(); }
    bool IsFilterApplied() const;
    // The checked values as one query key under the tag; false when none is checked.
    bool AddToQuery(NDcm::CSet* keys) const;

protected:
    int FindElement(CString text) const;
    int FindCreateElement(CString text);

private:
    bool m_initialSet = true;
    bool m_mustBeSaved;
    unsigned long m_tag;
    CString m_description;
    bool m_enabled = true;
    RG<CString> m_initial;
    RG<CUIWLFilterElm> m_values;
};
