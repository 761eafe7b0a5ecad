// Choice configuration items: CUIConfigOption offers its options in a
// drop-down list and writes the box's text when it differs from the value
// read; CUILocalizedConfigOption shows a display text for each option and
// writes the option of the chosen display text when it is not the one read.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/framework/configitem.h"
#include "platform/ui/uitypes.h"

class CWnd;

class CUIConfigOption : public CUIConfigItem {
public:
    CUIConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                    unsigned int companionId, LEVEL level, const wchar_t* defaultValue, const RG<CString>& options);
    // options: null-terminated.
    CUIConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                    unsigned int companionId, LEVEL level, const wchar_t* defaultValue, const wchar_t* const* options);

    // Fills the box, selects the value and marks the item, so that OK always compares.
    void InitDisplay(LEVEL userLevel) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    virtual void DeleteString(CString text);
    virtual void AddString(CString text);

    // 1 when the text was selected (or the box is empty and the text too), else 0.
    int SelectString(CString text);
    void UpdateString(CString oldText, CString newText);
    const RG<CString>& GetOptions() const { return m_options; }
    CString GetValue() const { return m_strValue; }

protected:
    // The combo box as a window of the page, or null.
    CWnd* Combo() const;
    // Finds the combo box, marks the item and puts the texts in; false without the box.
    bool FillCombo(const RG<CString>& texts);

    HWND m_hCombo = nullptr; // found at display time
    RG<CString> m_options;
    CString m_strValue;
    CString m_strDefault;
};

class CUILocalizedConfigOption : public CUIConfigOption {
public:
    // Each option's display text from the text translator's category.
    CUILocalizedConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                             unsigned int companionId, LEVEL level, const wchar_t* defaultValue,
                             const wchar_t* const* options, CString category);
    CUILocalizedConfigOption(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                             unsigned int companionId, LEVEL level, const wchar_t* defaultValue,
                             const wchar_t* const* options, const RG<CString>& displayTexts);

    void InitDisplay(LEVEL userLevel) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    // The options of a localised list are fixed.
    void DeleteString(CString) override {}
    void AddString(CString) override {}

private:
    void SelectLocalized();

    RG<CString> m_displayTexts;
};
