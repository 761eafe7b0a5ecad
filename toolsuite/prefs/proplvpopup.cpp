/*
 * Turns the worklist menu into a check list and back into a list of exclusions. OnInitDialog reads
 * the menu and the stored exclusions and ticks each row that IsExcluded does not report; OnOK
 * collects the rows without a tick and stores them as the complete new set. Row i stands for
 * m_ids[i] and m_texts[i], so the rows must stay in the order in which they were added.
 */
#include "toolsuite/prefs/proplvpopup.h"

#include "common/services/popupmenuexclude.h"

namespace {

// The data selector's worklist context menu: the one menu the page edits.
constexpr EModuleOrigin kDataSelector = static_cast<EModuleOrigin>(3);
constexpr EMenuOrigin kWorklistMenu = MENU_ORIGIN_QUEUEGRID;

// Gives the position of the first match, or -1; IsExcluded compares such positions across the two
// parallel exclusion lists.
int FirstIndex(const RG<CString>& texts, const CString& text) {
    for (int i = 0; i < texts.GetSize(); ++i)
        if (texts[i] == text) return i;
    return -1;
}

int FirstIndex(const RG<unsigned long>& ids, unsigned long id) {
    for (int i = 0; i < ids.GetSize(); ++i)
        if (ids[i] == id) return i;
    return -1;
}

} // namespace

CPropLVPopup::CPropLVPopup() = default;

CPropLVPopup::~CPropLVPopup() = default;

void CPropLVPopup::Construct(int level) { CUIPropertyPage::Construct(kTemplateId, level); }

void CPropLVPopup::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(IDC_COMMANDS), m_commands);
}

bool CPropLVPopup::IsExcluded(unsigned long id, const CString& text, const RG<unsigned long>& excludedIds,
                              const RG<CString>& excludedTexts) {
    const int byText = FirstIndex(excludedTexts, text);
    if (byText < 0) return false;
    // Submenus share one id, so its first position says nothing about which submenu is meant. With
    // "Send" and "Print" both excluded as submenus, "Print" is at text position 1 but its id is
    // first found at 0.
    if (id == kSubmenuId) return true;
    const int byId = FirstIndex(excludedIds, id);
    // Equal positions mean that id and text come from the same exclusion. With ids 7, 9 and texts
    // "Open", "Close", a command 9 named "Open" gives 1 and 0 and stays in the menu.
    return byId >= 0 && byId == byText;
}

BOOL CPropLVPopup::OnInitDialog() {
    const BOOL result = CUIPropertyPage::OnInitDialog();
    m_ids.RemoveAll();
    m_texts.RemoveAll();
    GetPopupmenuItems(kDataSelector, kWorklistMenu, &m_ids, &m_texts);
    RG<unsigned long> excludedIds;
    RG<CString> excludedTexts;
    GetPopupmenuExcludes(kDataSelector, kWorklistMenu, &excludedIds, &excludedTexts);
    m_commands.ResetContent();
    for (int i = 0; i < m_ids.GetSize() && i < m_texts.GetSize(); ++i) {
        CString row = m_texts[i];
        // The suffix is only for display; m_texts keeps the bare text, which is what gets stored
        // and compared.
        if (m_ids[i] == kSubmenuId) row += L"  (menu)";
        const int at = m_commands.AddString(row);
        if (at < 0) continue;
        // A ticked row is a command the menu shows.
        m_commands.SetCheck(at, IsExcluded(m_ids[i], m_texts[i], excludedIds, excludedTexts) ? 0 : 1);
    }
    return result;
}

void CPropLVPopup::OnOK() {
    // The rows are the menu read when the page was filled: a menu read again
    // here could have other commands at the rows' positions.
    RG<unsigned long> ids;
    RG<CString> texts;
    const int rows = m_commands.GetSafeHwnd() ? m_commands.GetCount() : 0;
    for (int i = 0; i < rows && i < m_ids.GetSize() && i < m_texts.GetSize(); ++i) {
        if (m_commands.GetCheck(i) == 1) continue;
        ids.Add(m_ids[i]);
        texts.Add(m_texts[i]);
    }
    SetPopupmenuExcludes(kDataSelector, kWorklistMenu, ids, texts);
    CUIPropertyPage::OnOK();
}
