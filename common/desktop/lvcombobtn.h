// Combo boxes on desktop toolbars: each takes the toolbar combo font and a
// width that follows the toolbar's button size, and offers hooks for the
// Enter key and for refilling its contents. The modules derive their
// combos from CLVComboBtn; CLayoutComboBtn is one the toolbar can make by
// its button class.
#pragma once

#include "platform/ui/toolbtn.h"

class CLVComboBtn : public SECComboBtn {
public:
    // The width at the normal button size.
    static constexpr int kDefaultWidth = 200;

    CLVComboBtn();
    ~CLVComboBtn() override;

    // The toolkit's initialisation, then the combo font and the width: twice
    // the width field with large buttons.
    void Init(SECCustomToolBar* toolbar, const UINT* data) override;

    // Fills or refreshes the list and the selection from the current state.
    virtual void UpdateContents() = 0;
    // Enter pressed in the combo; derived combos apply the typed or selected value.
    virtual void OnNotifyEnterKeyPressed();

    int GetComboWidth() const { return m_nWidth; }

protected:
    // Only for a combo on a toolbar whose window exists.
    virtual void SetComboFont();

    // A derived combo sets its own before Init runs.
    int m_nWidth = kDefaultWidth;
};

class CLayoutComboBtn : public CLVComboBtn {
public:
    CLayoutComboBtn();
    ~CLayoutComboBtn() override;

    static SECButtonClass classCLayoutComboBtn;
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override { return &classCLayoutComboBtn; }

    void UpdateContents() override;
};
