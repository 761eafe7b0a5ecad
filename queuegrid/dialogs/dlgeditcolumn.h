// CDlgEditColumn: the dialog that edits one column of a worklist header: its
// tag, its title and its alignment.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <memory>

class CWnd;

namespace NVevavAzo {
class CUIEditTag;
}

class CDlgEditColumn : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10016;
    // The placeholder the tag edit takes the place (and the id) of.
    static constexpr int kTagEdit = 1239;
    static constexpr int kTitleEdit = 142;
    // The first of the three alignment radio buttons: left, centre, right.
    static constexpr int kAlignLeft = 144;
    static constexpr int kAlignCentre = 145;
    static constexpr int kAlignRight = 146;
    static constexpr int kTitleFromTagButton = 3;
    static constexpr int kHelpButton = 57670;

    // A new column: no tag (FFFE,FFFF), no title, left-aligned.
    CDlgEditColumn(CWnd* parent, unsigned long options);
    // An existing column; title is the caption followed by the template.
    CDlgEditColumn(CWnd* parent, unsigned long tag, const CString& title, int alignment, unsigned long options);
    ~CDlgEditColumn() override;

    unsigned long GetTag() const { return m_tag; }
    const CString& GetTitle() const { return m_title; }
    // 0 left, 1 right, 2 centre.
    int GetAlignment() const { return m_alignment; }
    // The kinds of tag the tag edit offers.
    unsigned long GetOptions() const { return m_options; }
    // The tag edit in the placeholder's place (null before the dialog shows).
    NVevavAzo::CUIEditTag* GetTagEdit() const { return m_tagEdit.get(); }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The tag's description becomes the title.
    void OnTitleFromTag();

    DECLARE_MESSAGE_MAP()

private:
    unsigned long m_tag = 0xFFFEFFFFul;
    CString m_title;
    int m_alignment = 0;
    unsigned long m_options;
    // The checked alignment button: 0 left, 1 centre, 2 right.
    int m_radio = 0;
    std::unique_ptr<NVevavAzo::CUIEditTag> m_tagEdit;
    CUIControl<CStatic> m_placeholder;
    CUIControl<CEdit> m_titleEdit;
    CUIControl<CButton> m_left;
    CUIControl<CButton> m_centre;
    CUIControl<CButton> m_right;
    CUIControl<CButton> m_fromTag;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;
};
