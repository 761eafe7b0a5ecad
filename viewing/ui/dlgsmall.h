// The small dialogs of the viewer: the name of a new filter set (a modality
// and an optional body part), the navigation buttons the viewing areas show,
// and the quality of an exported image.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "widgetry/dialogex.h"

// Asks for the name of a new filter set; refuses a name that begins with
// "Filter" or that a set has already.
class CDlgFilterSetName : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15045;
    static constexpr int kModality = 347, kBodyPart = 348;
    static constexpr unsigned int kNoModality = 15023, kCaption = 15024, kReservedName = 15025, kNameExists = 15026;

    // The current name: the modality, "," and the body part.
    CDlgFilterSetName(CWnd* parent, const CString& name);

    // The modality alone, or the modality, ", " and the body part.
    CString GetName() const;
    const CString& GetModality() const { return m_modality; }
    const CString& GetBodyPart() const { return m_bodyPart; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    RG<CString> m_modalities;
    RG<CString> m_bodyParts;
    CString m_modality;
    CString m_bodyPart;
};

// Sets which navigation buttons the viewing areas show; reads and writes its
// two settings in the viewer's user key itself, with a copy for the QC module.
class CDlgPropertyNavButtons : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15593;
    static constexpr int kMode = 1027, kFirstButton = 1028, kButtonCount = 7;

    explicit CDlgPropertyNavButtons(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelchangeMode();

private:
    DECLARE_MESSAGE_MAP()
};

// Asks for an image quality from 0 to 100.
class CDlgQuality : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15599;
    static constexpr int kQualityEdit = 1076;

    explicit CDlgQuality(CWnd* parent);

    int m_nQuality = 70;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
