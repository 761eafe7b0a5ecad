// NVevavAzo::CDlgPickTag: a drop-down under a tag edit that lists the tags
// of chosen information levels (tag and description) and gives back the one
// the user picks; it closes as cancelled when it loses activation.
#pragma once

#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "tagstream/tag.h"

namespace NVevavAzo {

class CDlgPickTag : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10951;
    static constexpr int kLevelCombo = 101;
    static constexpr int kTagList = 1233;

    // levelMask holds the bits of NDcmValidator::ELevel; tag is preselected.
    CDlgPickTag(NDcm::CTag tag, unsigned long levelMask, CWnd* parent);

    // After IDOK: the chosen tag and its description.
    NDcm::CTag m_tag;
    CString m_description;

    // The list's sort callback: first and second are tag values; bit 24 of
    // word reverses, the rest is the column (1 the tag, else the description).
    static int CompareTags(LPARAM first, LPARAM second, LPARAM word);
    static constexpr LPARAM kReverse = LPARAM{1} << 24;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSelchangeLevel();
    void AddLevel(unsigned long mask, int index);
    void FillTagList(unsigned long mask);
    void OnColumnclickTagList(int column);

    unsigned long m_levelMask;
    HWND m_owner;
    CUIControl<CComboBox> m_level;
    CUIControl<CListCtrl> m_list;

    DECLARE_MESSAGE_MAP()
};

} // namespace NVevavAzo
