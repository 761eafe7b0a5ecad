// The controls of the dynamic edit list: small child dialogs that show one
// DICOM attribute each (plain text with an input mask by value
// representation, several lines, a combo box, a date, a time, a person
// name) and hand its value back in DICOM text form.
#pragma once

#include "paneforge/framework/dyneditlist.h"
#include "tagstream/vr.h"
#include "widgetry/childwndex.h"
#include "widgetry/comboboxex.h"
#include "widgetry/parsededit.h"

#include <memory>

namespace NVevavAzo {
class CUIEditPName;
}

class CUIDynCtrl : public CUIChildWndEx {
public:
    explicit CUIDynCtrl(UINT templateId);
    ~CUIDynCtrl() override;

    // Made from its template in the parent at the rectangle's place and
    // width, with the template's height; it follows the parent's width.
    bool Create(const CUIDynamicEditList::CEditControlDef& def, const CRect& rect, CWnd* parent);
    bool HasChanged() const { return m_bChanged; }
    void MarkChanged() { m_bChanged = true; }

    virtual CString GetContents() = 0;
    virtual void SetContents(CString text) = 0;
    virtual void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) = 0;
    // The contents when they read as a value of the attribute; false for a
    // text that does not (nothing may be stored for it then).
    virtual bool ReadContents(CString* contents);

protected:
    void OnSize(UINT type, int cx, int cy);
    // Sets the texts without counting as the user's change.
    void ShowData();

    UINT m_nTemplateId;
    bool m_bChanged = false;
    bool m_bShowing = false;
    DECLARE_MESSAGE_MAP()
};

// Single-line text whose input mask follows the attribute's value representation.
class CUIDynEditCtrl : public CUIDynCtrl {
public:
    CUIDynEditCtrl();
    CString GetContents() override;
    void SetContents(CString text) override;
    void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) override;
    bool ReadContents(CString* contents) override;
    // The input mask of CUIParsedEdit for a value representation.
    static CString GetEditStyleForVR(NDcm::EVR vr);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    virtual void OnChangeEdittext();
    void OnEditChange() { OnChangeEdittext(); }
    // The field's text, trimmed, into the text member.
    CString ReadText();
    // The field and the description with their members.
    void ExchangeFields(CDataExchange* dx);

    CUIControl<CUIParsedEdit> m_edit;
    CUIControl<CStatic> m_description;
    CString m_sDescription;
    CString m_sText;
    NDcm::EVR m_vr = NDcm::EVR_NONE;
    DECLARE_MESSAGE_MAP()
};

// A date typed in the user's short form, handed over as DA.
class CUIDynDateCtrl : public CUIDynEditCtrl {
public:
    void SetContents(CString text) override;
    void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) override;
    bool ReadContents(CString* contents) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    CString m_sLastValid;
};

// A time typed in the user's form with seconds, handed over as TM.
class CUIDynTimeCtrl : public CUIDynEditCtrl {
public:
    void SetContents(CString text) override;
    void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) override;
    bool ReadContents(CString* contents) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    CString m_sLastValid;
};

// Several values, one per line, handed over joined by backslashes.
class CUIDynEditMLCtrl : public CUIDynCtrl {
public:
    CUIDynEditMLCtrl();
    CString GetContents() override;
    void SetContents(CString text) override;
    void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    virtual void OnChangeEdittext();
    void OnEditChange() { OnChangeEdittext(); }

    CUIControl<CEdit> m_edit;
    CUIControl<CStatic> m_description;
    CString m_sDescription;
    CString m_sText;
    DECLARE_MESSAGE_MAP()
};

// A text typed or chosen from the definition's values.
class CUIDynComboCtrl : public CUIDynCtrl {
public:
    CUIDynComboCtrl();
    CString GetContents() override;
    void SetContents(CString text) override;
    void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSelchangeCombotext();
    void OnEditchangeCombotext();

    CUIComboBoxEx m_combo;
    CUIControl<CStatic> m_description;
    CString m_sDescription;
    CString m_sText;
    DECLARE_MESSAGE_MAP()
};

// A person name in its five components.
class CUIDynPersonNameCtrl : public CUIDynCtrl {
public:
    CUIDynPersonNameCtrl();
    ~CUIDynPersonNameCtrl() override;
    CString GetContents() override;
    void SetContents(CString text) override;
    void InitCtrl(const CUIDynamicEditList::CEditControlDef& def) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    virtual void OnChange();
    void OnNameChange() { OnChange(); }

    std::unique_ptr<NVevavAzo::CUIEditPName> m_pName;
    CUIControl<CStatic> m_placeholder;
    CUIControl<CStatic> m_description;
    CString m_sDescription;
    DECLARE_MESSAGE_MAP()
};
