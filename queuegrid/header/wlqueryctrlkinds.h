// The kinds of query field editor: a date or time with an optional range,
// Patient's Sex as three choices, a free text, a code from a list of the
// translation tables' display texts, and a person name.
#pragma once

#include "queuegrid/header/wlqueryctrl.h"

#include "basecraft/rg.h"
#include "platform/ui/controls.h"
#include "widgetry/comboboxex.h"

// The date and time editors share the from/range/to layout; the kind decides
// how typed text becomes DICOM and back.
class CUIWLQueryCtrlRange : public CUIWLQueryCtrl {
public:
    void Clear() override;
    void SetValue(const NDcm::CValue* value) override;
    NDcm::CElement* GetElement() override;

    const CString& GetFromText() const { return m_from; }
    const CString& GetToText() const { return m_to; }
    bool IsRange() const { return m_range; }

protected:
    struct SIds {
        int label, from, range, to;
    };
    CUIWLQueryCtrlRange(UINT templateId, CWnd* dialog, NDcm::CTag tag, const CString& caption, SIds ids,
                        CString separator);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    CWnd* GetFirstInput() override { return &m_fromEdit; }
    void OnRangeClicked();
    // The typed text in DICOM form; false after telling the user it does not read.
    virtual bool ValidateField(CString* text, CString* dicom) = 0;
    virtual CString MakeValue(const CString& from, const CString& to) const = 0;

    SIds m_ids;
    CString m_separator;
    CString m_from;
    CString m_to;
    bool m_range = false;
    CUIControl<CStatic> m_label;
    CUIControl<CEdit> m_fromEdit;
    CUIControl<CButton> m_rangeBox;
    CUIControl<CEdit> m_toEdit;
};

class CUIWLQueryCtrlDate : public CUIWLQueryCtrlRange {
public:
    static constexpr UINT kTemplateId = 10532;
    CUIWLQueryCtrlDate(CWnd* dialog, NDcm::CTag tag, const CString& caption);
    void UpdateControls() override;

protected:
    bool ValidateField(CString* text, CString* dicom) override;
    CString MakeValue(const CString& from, const CString& to) const override;
    DECLARE_MESSAGE_MAP()
};

class CUIWLQueryCtrlTime : public CUIWLQueryCtrlRange {
public:
    static constexpr UINT kTemplateId = 10743;
    CUIWLQueryCtrlTime(CWnd* dialog, NDcm::CTag tag, const CString& caption);
    void UpdateControls() override;

protected:
    bool ValidateField(CString* text, CString* dicom) override;
    CString MakeValue(const CString& from, const CString& to) const override;
    DECLARE_MESSAGE_MAP()
};

class CUIWLQueryCtrlSex : public CUIWLQueryCtrl {
public:
    static constexpr UINT kTemplateId = 10531;
    CUIWLQueryCtrlSex(CWnd* dialog, NDcm::CTag tag, const CString& caption);
    void Clear() override;
    void UpdateControls() override;
    void SetValue(const NDcm::CValue* value) override;
    NDcm::CElement* GetElement() override;
    int GetRadioIndex() const { return m_index; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    CWnd* GetFirstInput() override { return &m_buttons[0]; }

    int m_index = 0;
    CUIControl<CStatic> m_label;
    CUIControl<CButton> m_buttons[3];
};

// A free text shown and read through the translation tables.
class CUIWLQueryCtrlStr : public CUIWLQueryCtrl {
public:
    static constexpr UINT kTemplateId = 10530;
    CUIWLQueryCtrlStr(CWnd* dialog, NDcm::CTag tag, const CString& caption, UINT templateId = kTemplateId);
    void Clear() override;
    void UpdateControls() override;
    void SetValue(const NDcm::CValue* value) override;
    NDcm::CElement* GetElement() override;
    const CString& GetShownText() const { return m_shown; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    CWnd* GetFirstInput() override { return m_input; }
    virtual void BindInput(CDataExchange* dx);

    CString m_shown;
    CUIControl<CStatic> m_label;
    CUIControl<CEdit> m_edit;
    CWnd* m_input = &m_edit;
};

// The text editor with a combo box offering the tag's display texts.
class CUIWLQueryCtrlCS : public CUIWLQueryCtrlStr {
public:
    static constexpr UINT kTemplateId = 10748;
    CUIWLQueryCtrlCS(CWnd* dialog, NDcm::CTag tag, const CString& caption, const RG<CString>& texts);
    const RG<CString>& GetTexts() const { return m_texts; }
    CUIComboBoxEx& GetComboBox() { return m_combo; }

protected:
    BOOL OnInitDialog() override;
    void BindInput(CDataExchange* dx) override;

    RG<CString> m_texts;
    CUIComboBoxEx m_combo;
};

// The person name as DICOM writes it, "^" between its parts.
class CUIWLQueryCtrlPN : public CUIWLQueryCtrl {
public:
    static constexpr UINT kTemplateId = 10535;
    CUIWLQueryCtrlPN(CWnd* dialog, NDcm::CTag tag, const CString& caption);
    void Clear() override;
    void UpdateControls() override;
    void SetValue(const NDcm::CValue* value) override;
    NDcm::CElement* GetElement() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    CWnd* GetFirstInput() override { return &m_edit; }
    void OnInputFocused() override;

    CUIControl<CStatic> m_label;
    CUIControl<CEdit> m_edit;
};
