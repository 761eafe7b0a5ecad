// CComboBoxExPacs: the drop-down list of PACS worklist views in the source
// dialog; it shows each view's name and keeps the id the name stands for.
#pragma once

#include "widgetry/comboboxex.h"

#include "platform/cstring.h"

#include <map>

class CComboBoxExPacs : public CUIComboBoxEx {
public:
    // Lists name (in the box's order: sorted for a sorted box) for the view
    // id; a name listed before now stands for this id. The list's index of
    // the new entry, or -1.
    int AddWorklist(const CString& name, const CString& id);
    // Empty while nothing is selected.
    CString GetSelectedName() const;
    CString GetSelectedId() const;

protected:
    // The names go with the list's entries.
    void OnDestroy();

private:
    std::map<CString, CString> m_ids;

    DECLARE_MESSAGE_MAP()
};
