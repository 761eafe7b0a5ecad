// CViewKeyImagesDlg: the viewer desktop's tool-tab card of key-image notes:
// the combo box of the active study's notes and the buttons that make,
// delete, edit and show them. The desktop handles all of its commands; a
// user who may not mark images sees only the combo box and the show button.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "widgetry/comboboxex.h"

class CViewKeyImagesDlg : public CLVTabCard {
public:
    static constexpr UINT kTemplate = 15580;
    static constexpr UINT kComboKeyNotes = 656, kCmdCreate = 15575, kCmdDelete = 15576, kCmdEdit = 15577,
                          kCmdKeyImagesOnly = 15569, kFrame = 395;

    CViewKeyImagesDlg();
    ~CViewKeyImagesDlg() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_KEY_IMAGES; }
    // The controls take the state their commands' update handlers give them.
    void UpdateFromViewport(CUIViewport* viewport) override;

    CUIComboBoxEx& GetKeyNoteCombo() { return m_combo; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CUIComboBoxEx m_combo;
    CUIControl<CButton> m_create;
    CUIControl<CButton> m_delete;
    CUIControl<CButton> m_edit;
    CUIControl<CButton> m_keyImagesOnly;
    CUIControl<CButton> m_frame;
};
