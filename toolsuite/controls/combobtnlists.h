// The toolbar lists that follow the active image: its filters, the
// viewport's mask type, the presentation states (context loaders) of the
// viewport, and the key notes of its study. Each refills itself from the
// active viewport; the desktop applies a choice.
#pragma once

#include "common/desktop/lvcombobtn.h"
#include "platform/cstring.h"

#include <utility>
#include <vector>

class CComboBox;

namespace NLVComboItems {

// Item data and text of each entry, in order.
using CItems = std::vector<std::pair<DWORD_PTR, CString>>;

// Leaves an open list alone; without items disables the list and clears its
// selection (the entries stay); rebuilds it only when the entries differ
// (enabled with two or more), else moves the selection.
void SetComboItems(CComboBox* combo, const CItems& items, int selection);
// The key notes of the active viewport's study; their number.
int FillKeyNoteCombo(CComboBox* combo);

} // namespace NLVComboItems

class CLVComboBtnFilter : public CLVComboBtn {
public:
    static constexpr int kWidth = 130;
    CLVComboBtnFilter();
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;
    void UpdateContents() override;
};

class CLVComboBtnMaskType : public CLVComboBtn {
public:
    CLVComboBtnMaskType() = default;
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;
    void UpdateContents() override;
};

class CLVComboBtnPresState : public CLVComboBtn {
public:
    CLVComboBtnPresState() = default;
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;
    void UpdateContents() override;
};

class CLVComboBtnKeyNote : public CLVComboBtn {
public:
    CLVComboBtnKeyNote() = default;
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;
    void UpdateContents() override;
};
