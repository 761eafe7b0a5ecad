// Colour configuration items: a colour picker combo box with the standard
// colours (CUIConfigColor) or with eight of them (CUIConfigLimitedColor).
// The value is the colour of the selected entry, the first one when none is.
#pragma once

#include "paneforge/framework/configscalar.h"
#include "widgetry/colorcombo.h"

class CUIConfigColor : public CUIConfigDWORD {
public:
    CUIConfigColor(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                   unsigned int companionId, LEVEL level, unsigned long defaultColor);
    // The copy refers to the same page but has no combo box of its own yet.
    CUIConfigColor(const CUIConfigColor& other);
    CUIConfigColor& operator=(const CUIConfigColor& other);
    ~CUIConfigColor() override;

    void InitDisplay(LEVEL userLevel) override;
    void DoDataExchange(CDataExchange* dx) override;
    void BasicToRegistry() override;

protected:
    // Adds the colours the combo box offers, in order.
    virtual void AddColors();
    CUIColorComboBox m_combo;

private:
    // The colour of the selected entry (the first entry's when none is); false without entries.
    bool SelectedColor(DWORD* color) const;
};

class CUIConfigLimitedColor : public CUIConfigColor {
public:
    using CUIConfigColor::CUIConfigColor;

protected:
    // White, red, green, blue, yellow, orange, cyan and purple.
    void AddColors() override;
};
