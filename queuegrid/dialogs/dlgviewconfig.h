// CUIDlgViewConfig: the view configuration dialog. Until its pages exist it
// shows nothing and answers IDCANCEL, so editing a view changes nothing.
#pragma once

#include "platform/cstring.h"

class CWnd;
class IUIWLView;

class CUIDlgViewConfig {
public:
    CUIDlgViewConfig(CWnd* parent, IUIWLView* view, const CString& description)
        : m_parent(parent), m_view(view), m_description(description) {}

    int DoModal();

    const CString& GetDescription() const { return m_description; }
    // The chosen RIS list by its description; empty when none was chosen.
    const CString& GetListKey() const { return m_listKey; }
    bool GetDoInitialQuery() const { return m_doInitialQuery; }
    bool GetQueryAllowed() const { return m_queryAllowed; }
    bool GetQueryEmptyAllowed() const { return m_queryEmptyAllowed; }

private:
    CWnd* m_parent;
    IUIWLView* m_view;
    CString m_description;
    CString m_listKey;
    bool m_doInitialQuery = false;
    bool m_queryAllowed = true;
    bool m_queryEmptyAllowed = true;
};
