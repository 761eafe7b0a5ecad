// CUIDlgResult: the dialog that reports how an operation on several RIS
// items ended, a message above one row per item; GetTagDisplayText, the
// display text of a tag's value in a data set.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CRCmdStateItems;
class CWnd;

namespace NDcm {
class CSet;
}

// second: when given, the tag is first normalised against it.
CString GetTagDisplayText(unsigned long tag, const NDcm::CSet& set, const NDcm::CSet* second = nullptr);

class CUIDlgResult : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10745;
    static constexpr int kMessageText = 1203;
    static constexpr int kItemList = 1202;
    // What a column gains beyond its widest text.
    static constexpr int kColumnMargin = 12;

    // The texts of string ids.
    CUIDlgResult(CWnd* parent, unsigned int messageId, unsigned int captionId);
    // The flag changes nothing.
    CUIDlgResult(CWnd* parent, CString message, CString caption, bool flag);
    ~CUIDlgResult() override;

    // Must come before DoModal; null only lets the previous items go.
    void SetItems(CRCmdStateItems* items);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    CUIControl<CStatic> m_text;
    CUIControl<CListCtrl> m_list;
    CUIControl<CButton> m_ok;

private:
    void FillList();
    // Widens the column to the text's width and the margin; never narrows it.
    void WidenColumn(int column, const CString& text);

    CString m_message;
    CString m_caption;
    CString m_shown;
    ref_ptr<CRCmdStateItems> m_items;
};
