// CUIDlgViewAdd: the dialog that makes a new view below the views key.
// Until its page exists it shows nothing and answers IDCANCEL, so no view
// is added.
#pragma once

#include "basecraft/refobject.h"

class CGKeyEnumParent;
class CWnd;
class IUIWLView;

class CUIDlgViewAdd {
public:
    CUIDlgViewAdd(CWnd* parent, CGKeyEnumParent* key) : m_parent(parent), m_key(key) {}

    int DoModal();
    // The view made on OK (stored below the key); empty otherwise.
    const ref_ptr<IUIWLView>& GetView() const { return m_view; }

private:
    CWnd* m_parent;
    CGKeyEnumParent* m_key;
    ref_ptr<IUIWLView> m_view;
};
