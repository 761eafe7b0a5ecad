// CDlgEditColumn: the dialog that edits one column of a worklist header: its
// tag, its title and its alignment. Until its page exists it shows nothing
// and answers IDCANCEL, so no column is added or changed.
#pragma once

#include "platform/cstring.h"

class CWnd;

class CDlgEditColumn {
public:
    // A new column: no tag (FFFE,FFFF), no title, left-aligned.
    CDlgEditColumn(CWnd* parent, unsigned long options) : m_parent(parent), m_options(options) {}
    // An existing column; title is the caption followed by the template.
    CDlgEditColumn(CWnd* parent, unsigned long tag, const CString& title, int alignment, unsigned long options)
        : m_parent(parent), m_tag(tag), m_title(title), m_alignment(alignment), m_options(options) {}

    int DoModal();

    unsigned long GetTag() const { return m_tag; }
    const CString& GetTitle() const { return m_title; }
    // 0 left, 1 right, 2 centre.
    int GetAlignment() const { return m_alignment; }
    // The kinds of tag the tag edit offers.
    unsigned long GetOptions() const { return m_options; }

private:
    CWnd* m_parent;
    unsigned long m_tag = 0xFFFEFFFFul;
    CString m_title;
    int m_alignment = 0;
    unsigned long m_options;
};
