// CDlgConfigSimple: a page of the internal worklist dialog, a modeless
// child dialog over its template that edits the dialog's copy of the
// definition: LoadValues fills the controls from it, SaveValues writes them
// back and checks them, and Enter in a page only reads its controls.
#pragma once

#include "basecraft/refobject.h"
#include "widgetry/dialogex.h"

class CMetaListItemLVWL;

class CDlgConfigSimple : public CUIDialogEx {
public:
    // The most derived page creates the window (so that its own
    // OnInitDialog runs).
    CDlgConfigSimple(UINT templateId, CWnd* parent, ref_ptr<CMetaListItemLVWL> copy);
    ~CDlgConfigSimple() override;

    void OnOK() override = 0;
    // A page is no dialog of its own: Escape in it ends nothing.
    void OnCancel() override {}
    virtual void LoadValues() = 0;
    // False after the page has shown why its values cannot be kept.
    virtual bool SaveValues() = 0;

protected:
    BOOL OnInitDialog() override;

    ref_ptr<CMetaListItemLVWL> m_copy;
};
