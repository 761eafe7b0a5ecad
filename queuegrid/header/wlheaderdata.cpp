// Columns and sort keys of one tree level, and their registry values.
#include "queuegrid/header/wlheaderdata.h"

#include "basecraft/gkey.h"
#include "tagwidgets/translator.h"

#include <cwchar>

namespace {


// Turns the columns and sort keys of a level into numbered text values under a registry key and
// back. CUIWLHeaderData walks the lists, while CUIWLColumn and CWLSortInfo each format and parse
// their own entry. Numbers run from 0 without gaps: Store deletes what lies beyond the end, and
// Retrieve stops at the first entry it cannot read. Tags read back pass through WLStoredTag.
CString HeaderValueName(const wchar_t* format, int n) { return FormatString(format, n); }

} // namespace

CString WLTagDescription(unsigned long tag) {
    return NVevavAzo::GetTagDescription(NDcm::CTag(static_cast<unsigned int>(tag)));
}

// Fills in the second-lowest byte when it is zero in group 0x3109: 0x31090012 becomes 0x31091012.
// A tag that already has that byte, or another group, is unchanged, so applying it twice is
// harmless.
unsigned long WLStoredTag(unsigned long tag) {
    if ((tag >> 16) == 0x3109 && (tag & 0xFF00) == 0) tag |= 0x1000;
    return tag;
}

CString CWLSortInfo::ToText() const { return FormatString(L"0x%08X %d", tag, ascending ? 1 : 0); }

// Parses into locals first, so a failed parse leaves the key as it was. Both fields are required.
bool CWLSortInfo::Parse(const CString& text) {
    unsigned int readTag = 0;
    int readAscending = 0;
    if (std::swscanf(text.GetString(), L"%x %d", &readTag, &readAscending) != 2) return false;
    tag = WLStoredTag(readTag);
    ascending = readAscending != 0;
    return true;
}

CUIWLColumn::CUIWLColumn(unsigned long tag, const CString& text, int width, int format)
    : m_format(format), m_width(width), m_tag(tag) {
    // Needs m_tag already set, since an empty caption is replaced by the tag's description.
    SetText(text);
}

CUIWLColumn::CUIWLColumn(const CUIWLColumn& other)
    : CRefObject(), m_format(other.m_format), m_width(other.m_width), m_tag(other.m_tag), m_caption(other.m_caption),
      m_template(other.m_template) {}

// Splits at the first @, but only if the text also ends with one: "Date @x@" gives caption "Date"
// and template "@x@", while "a@b" is all caption.
void CUIWLColumn::SetText(const CString& text) {
    const int at = text.Find(L'@');
    if (at >= 0 && text.GetLength() > 0 && text[text.GetLength() - 1] == L'@') {
        m_caption = text.Left(at);
        m_template = text.Mid(at);
    } else {
        m_caption = text;
        m_template.Empty();
    }
    m_caption.Trim();
    if (m_caption.IsEmpty()) m_caption = WLTagDescription(m_tag);
}

bool CUIWLColumn::Store(CGKey& key, int n) const {
    // A caption equal to the tag's description is stored as empty, and SetText looks the
    // description up again on reading.
    const CString caption = m_caption == WLTagDescription(m_tag) ? CString() : m_caption;
    const CString value = FormatString(L"0x%08X %d %d %s", m_tag, m_width, m_format, caption + m_template);
    return key.SetTagCString(HeaderValueName(L"Column%d", n), value);
}

bool CUIWLColumn::Retrieve(const CGKey& key, int n) {
    CString value;
    key.GetTagCString(&value, HeaderValueName(L"Column%d", n));
    if (value.IsEmpty()) return false;
    unsigned int tag = 0;
    int width = 0, format = 0;
    if (std::swscanf(value.GetString(), L"%x %d %d", &tag, &width, &format) != 3) return false;
    m_tag = WLStoredTag(tag);
    m_width = width;
    m_format = format;
    CString rest = value;
    // Drops the three numbers word by word instead of scanning a string, which would stop at the
    // first blank: "0x00100010 120 0 Patient name" leaves "Patient name". If the third blank is
    // missing, the rest is empty and the description serves as caption.
    for (int word = 0; word < 3; ++word) {
        const int blank = rest.Find(L' ');
        if (blank < 0) {
            rest.Empty();
            break;
        }
        rest = rest.Mid(blank + 1);
    }
    SetText(rest);
    return true;
}

CUIWLHeaderData::CUIWLHeaderData(const CUIWLHeaderData& other)
    : CRefObject(), m_kind(other.m_kind), m_leadingWidth(other.m_leadingWidth), m_sortKeys(other.m_sortKeys) {
    // Columns are cloned, not shared, so editing a copy's columns leaves the original alone.
    for (const auto& column : other.m_columns) m_columns.Add(new CUIWLColumn(*column));
}

int CUIWLHeaderData::GetTotalWidth() const {
    int total = m_leadingWidth;
    for (const auto& column : m_columns) total += column->m_width;
    return total;
}

// An index out of range removes nothing and returns null. A later InsertColumn counts in the
// shortened list: taking 0 from A B C and inserting it at 1 gives B A C.
ref_ptr<CUIWLColumn> CUIWLHeaderData::RemoveColumn(int index) {
    ref_ptr<CUIWLColumn> removed;
    RGR<CUIWLColumn> rest;
    for (int i = 0; i < m_columns.GetSize(); ++i) {
        if (i == index)
            removed = m_columns[i];
        else
            rest.Add(m_columns[i]);
    }
    m_columns = rest;
    return removed;
}

void CUIWLHeaderData::InsertColumn(int index, ref_ptr<CUIWLColumn> column) {
    if (index < 0 || index > m_columns.GetSize() || !column) return;
    RGR<CUIWLColumn> columns;
    // Runs one step past the last column so that an index equal to the size appends.
    for (int i = 0; i <= m_columns.GetSize(); ++i) {
        if (i == index) columns.Add(column.get());
        if (i < m_columns.GetSize()) columns.Add(m_columns[i]);
    }
    m_columns = columns;
}

bool CUIWLHeaderData::Store(CGKey& key) const {
    bool result = true;
    for (int n = 0; n < m_columns.GetSize(); ++n)
        if (!m_columns[n]->Store(key, n)) result = false;
    // Deletes leftovers of a longer list until a delete fails. Going from five columns to three
    // removes Column3 and Column4; otherwise Retrieve would read them back.
    for (int n = m_columns.GetSize(); key.DeleteTag(HeaderValueName(L"Column%d", n)); ++n) {}
    for (int j = 0; j < m_sortKeys.GetSize(); ++j)
        if (!key.SetTagCString(HeaderValueName(L"Sort%d", j), m_sortKeys[j].ToText())) result = false;
    for (int j = m_sortKeys.GetSize(); key.DeleteTag(HeaderValueName(L"Sort%d", j)); ++j) {}
    return result;
}

bool CUIWLHeaderData::Retrieve(const CGKey& key) {
    RG<CString> names;
    if (!key.EnumTags(&names)) names.RemoveAll();
    int columnCount = 0, sortCount = 0;
    // The counts are only upper limits for the loops below, as any name not starting with "Sort"
    // counts as a column.
    for (const CString& name : names) {
        if (name.Left(4) == L"Sort")
            ++sortCount;
        else
            ++columnCount;
    }
    m_columns.RemoveAll();
    m_sortKeys.RemoveAll();
    for (int n = 0; n < columnCount; ++n) {
        ref_ptr<CUIWLColumn> column(new CUIWLColumn(0, CString(), 0, 0));
        // A gap or unreadable value ends the list: without Column1, Column2 is not read. The
        // result is still true, and an empty key gives empty lists.
        if (!column->Retrieve(key, n)) break;
        m_columns.Add(column.get());
    }
    for (int j = 0; j < sortCount; ++j) {
        CString value;
        if (!key.GetTagCString(&value, HeaderValueName(L"Sort%d", j))) break;
        CWLSortInfo info;
        if (!info.Parse(value)) break;
        m_sortKeys.Add(info);
    }
    return true;
}
