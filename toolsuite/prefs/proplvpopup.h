// CPropLVPopup: the preference page on which a user picks which commands
// the data selector's worklist context menu shows; the unchecked ones are
// stored as the user's exclusions of that menu.
#pragma once

#include "paneforge/framework/uipropertypage.h"
#include "platform/cstring.h"
#include "widgetry/checklistboxex.h"

#include "basecraft/rg.h"

class CPropLVPopup : public CUIPropertyPage {
public:
    static constexpr unsigned int kTemplateId = 670;
    static constexpr unsigned int IDC_COMMANDS = 671;
    // The menu's command id of a submenu.
    static constexpr unsigned long kSubmenuId = 0xFFFFFFFFUL;

    CPropLVPopup();
    ~CPropLVPopup() override;

    void Construct(int level);

    BOOL OnInitDialog() override;
    // Stores the unchecked rows as the new exclusions.
    void OnOK() override;

    CUICheckListBoxEx& GetCommandList() { return m_commands; }

    // Whether a menu command is excluded: a submenu by its text alone, a
    // command when the first exclusion of its text is also the first of its id.
    static bool IsExcluded(unsigned long id, const CString& text, const RG<unsigned long>& excludedIds,
                           const RG<CString>& excludedTexts);

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CUICheckListBoxEx m_commands;
    // The menu the rows were made of, so that OK stores what the user saw
    // even when a module changed the menu meanwhile.
    RG<unsigned long> m_ids;
    RG<CString> m_texts;
};
