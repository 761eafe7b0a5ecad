// CUIEditPName: a DICOM person name edited in five fields (surname, given
// name, middle name, prefix, suffix), each holding that component of every
// component group joined with "="; tells its parent of every change as an
// edit control would (EN_CHANGE).
#pragma once

#include "widgetry/childwndex.h"

#include "platform/ui/controls.h"

namespace NVevavAzo {

class CUIEditPName : public CUIChildWndEx {
public:
    CUIEditPName();

    // Made in the parent at the rectangle (its client coordinates) and shown without activation.
    bool Create(const CRect& rect, CWnd* parent);
    // The name in PN form; before the window exists it is kept for its fields.
    void SetName(CString name);
    // The name in PN form, read from the fields while the window exists.
    CString GetName() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnChangeEdit();

    CUIControl<CStatic> m_label[5];
    CUIControl<CEdit> m_edit[5];
    // Surname, given name, middle name, prefix, suffix.
    CString m_component[5];

    DECLARE_MESSAGE_MAP()
};

// Tells the control's parent of a change as an edit control does: WM_COMMAND with EN_CHANGE.
void NotifyParentChange(CWnd* control);

} // namespace NVevavAzo
