// The columns of one level of the worklist tree (CUIWLColumn) and, per RIS
// item kind, the columns and sort keys of a view (CUIWLHeaderData);
// CWLSortInfo is one sort key.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/risenums.h"
#include "platform/cstring.h"

class CGKey;

struct CWLSortInfo {
    unsigned long tag = 0xFFFEFFFFul;
    bool ascending = false;

    friend bool operator==(const CWLSortInfo&, const CWLSortInfo&) = default;
    // The stored form "0x%08X %d"; Parse reads it (private-tag rule applied).
    CString ToText() const;
    bool Parse(const CString& text);
};

// A tag read back from storage: (3109,00xx) stands for (3109,10xx).
unsigned long WLStoredTag(unsigned long tag);
// The tag's title in the user's language (its dictionary name when untranslated).
CString WLTagDescription(unsigned long tag);

class CUIWLColumn : public CRefObject {
public:
    CUIWLColumn(unsigned long tag, const CString& text, int width, int format);
    CUIWLColumn(const CUIWLColumn& other);
    CUIWLColumn& operator=(const CUIWLColumn&) = delete;

    // "caption" or "caption@template@"; an empty caption is the tag's description.
    void SetText(const CString& text);
    const CString& GetCaption() const { return m_caption; }
    const CString& GetTemplate() const { return m_template; }
    void SetTag(unsigned long tag) { m_tag = tag; }
    unsigned long GetTag() const { return m_tag; }

    bool Retrieve(const CGKey& key, int n);
    bool Store(CGKey& key, int n) const;

    // Read and set directly by the column header and the column dialog.
    int m_format = 0; // 0 left, 1 right, 2 centre
    int m_width = 0;

private:
    unsigned long m_tag;
    CString m_caption;
    CString m_template;
};

class CUIWLHeaderData : public CRefObject {
public:
    explicit CUIWLHeaderData(ERisItem kind) : m_kind(kind) {}
    // A new copy of every column.
    CUIWLHeaderData(const CUIWLHeaderData& other);
    CUIWLHeaderData& operator=(const CUIWLHeaderData&) = delete;

    ERisItem GetKind() const { return m_kind; }
    int GetLeadingWidth() const { return m_leadingWidth; }
    void SetLeadingWidth(int width) { m_leadingWidth = width; }
    int GetTotalWidth() const;

    const RG<CWLSortInfo>& GetSortKeys() const { return m_sortKeys; }
    void SetSortKeys(const RG<CWLSortInfo>& keys) { m_sortKeys = keys; }

    const RGR<CUIWLColumn>& GetColumns() const { return m_columns; }
    int GetColumnCount() const { return m_columns.GetSize(); }
    CUIWLColumn* GetColumn(int index) const { return m_columns[index]; }
    void AddColumn(CUIWLColumn* column) { m_columns.Add(column); }
    ref_ptr<CUIWLColumn> RemoveColumn(int index);
    void InsertColumn(int index, ref_ptr<CUIWLColumn> column);

    bool Store(CGKey& key) const;
    bool Retrieve(const CGKey& key);

private:
    ERisItem m_kind;
    int m_leadingWidth = 1;
    RG<CWLSortInfo> m_sortKeys;
    RGR<CUIWLColumn> m_columns;
};
