/*
 * Fills two check lists from the viewer's popup menus and turns what the user unticks into stored
 * exclusions. Fill reads the menu's entries and its stored exclusions and ticks what IsExcluded
 * lets through; Save reads the same entries again and pairs them with the lines by index. Ids and
 * texts travel in parallel arrays, so both must grow together. ApplySettings stands apart from the
 * page and sets the image stacks' description format from a key.
 */
#include "viewing/ui/propvwpopup.h"

#include "basecraft/gkey.h"
#include "common/services/commonutils.h"
#include "common/services/popupmenuexclude.h"
#include "modelcore/imagestack.h"
#include "platform/ui/dialog.h"
#include "viewing/ui/propvwcutlines.h"

CPropVWPopup::CPropVWPopup() : CUIPropertyPage(false) {}

void CPropVWPopup::Construct(int level) { CUIPropertyPage::Construct(kTemplate, level); }

void CPropVWPopup::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    // Data exchange can run more than once; a control that already has its window must not be
    // attached a second time.
    if (!m_viewport.m_hWnd) DDX_Control(dx, kViewportList, m_viewport);
    if (!m_selection.m_hWnd) DDX_Control(dx, kSelectionList, m_selection);
}

BOOL CPropVWPopup::OnInitDialog() {
    const BOOL result = CUIPropertyPage::OnInitDialog();
    // A list without a window was never attached, so it is neither filled here nor saved in OnOK.
    if (m_viewport.m_hWnd) Fill(MENU_ORIGIN_VIEWPORT, &m_viewport);
    if (m_selection.m_hWnd) Fill(MENU_ORIGIN_QUEUEGRID, &m_selection);
    return result;
}

BOOL CPropVWPopup::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}

void CPropVWPopup::OnOK() {
    if (m_viewport.m_hWnd) Save(MENU_ORIGIN_VIEWPORT, &m_viewport);
    if (m_selection.m_hWnd) Save(MENU_ORIGIN_QUEUEGRID, &m_selection);
    CUIPropertyPage::OnOK();
}

// Pairs text and id by their place in the two arrays. With texts {A, B} and ids {10, 20}, B with
// id 20 is excluded (1 and 1), while B with id 10 is not (0 against 1). Only the first match on
// either side counts.
bool CPropVWPopup::IsExcluded(unsigned long id, const CString& text, const RG<unsigned long>& excludedIds,
                              const RG<CString>& excludedTexts) {
    int textAt = -1;
    for (int i = 0; i < excludedTexts.GetSize(); ++i)
        if (excludedTexts[i] == text) {
            textAt = i;
            break;
        }
    if (textAt < 0) return false;
    // Submenus share one id, so the id could not tell two of them apart.
    if (id == kSubmenu) return true;
    for (int i = 0; i < excludedIds.GetSize(); ++i)
        if (excludedIds[i] == id) return i == textAt;
    return false;
}

void CPropVWPopup::Fill(EMenuOrigin menu, CUICheckListBoxEx* list) {
    RG<unsigned long> ids, excludedIds;
    RG<CString> texts, excludedTexts;
    GetPopupmenuItems(MODULE_ORIGIN_VIEWER, menu, &ids, &texts);
    GetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, menu, &excludedIds, &excludedTexts);
    list->ResetContent();
    for (int i = 0; i < ids.GetSize() && i < texts.GetSize(); ++i) {
        // The suffix is for display only: Save stores the text from the menu, never the line.
        const CString line = ids[i] == kSubmenu ? texts[i] + L"  (menu)" : texts[i];
        const int index = list->AddString(line);
        if (index >= 0)
            list->SetCheck(index, IsExcluded(ids[i], texts[i], excludedIds, excludedTexts) ? BST_UNCHECKED : BST_CHECKED);
    }
}

void CPropVWPopup::Save(EMenuOrigin menu, CUICheckListBoxEx* list) {
    RG<unsigned long> ids, excludedIds;
    RG<CString> texts, excludedTexts;
    GetPopupmenuItems(MODULE_ORIGIN_VIEWER, menu, &ids, &texts);
    // Lines stand for the entries by position: the menu lists what it listed when the page was filled.
    for (int i = 0; i < ids.GetSize() && i < texts.GetSize() && i < list->GetCount(); ++i)
        if (list->GetCheck(i) != BST_CHECKED) {
            excludedIds.Add(ids[i]);
            excludedTexts.Add(texts[i]);
        }
    RG<unsigned long> storedIds;
    RG<CString> storedTexts;
    GetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, menu, &storedIds, &storedTexts);
    // Sizes are compared first so that the loop cannot index past the stored arrays. The order
    // counts too: the same entries in another order are written again.
    bool same = storedIds.GetSize() == excludedIds.GetSize() && storedTexts.GetSize() == excludedTexts.GetSize();
    for (int i = 0; same && i < excludedIds.GetSize(); ++i)
        same = storedIds[i] == excludedIds[i] && storedTexts[i] == excludedTexts[i];
    // The same exclusions are not written again.
    if (!same) SetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, menu, excludedIds, excludedTexts);
}

void CPropVWPopup::ApplySettings(const CGKey& cutline) {
    CString description = CPropVWCutlines::kDefaultDescription;
    cutline.GetTagCString(&description, L"SetDescription");
    // The count shows unless the read puts 0 here.
    DWORD showCount = 1;
    cutline.GetTagDWORD(&showCount, L"SetDescrShowImgCount");
    CDImageStack::SetDescriptionFormat(NLVCommonUtils::GetFormat(description, CPropVWCutlines::kDescriptions),
                                       L"Image %1", L"Images %1-%2", showCount != 0 ? L"@00200013@" : L"");
}
