// CReportsCfgPage: the common ground of the reporting configuration's
// pages: controls bound by id with their anchoring, drop-down lists filled
// from fixed texts, list settings shown as CR LF separated lines, and the
// wizard's buttons. Every page takes its controls' data when it is left
// and when Finish is pressed on it, and stores only in ApplySettings.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/propsheetex.h"

#include <initializer_list>
#include <memory>
#include <vector>

class CReportsCfgPage : public CUIPropertyPageEx {
public:
    explicit CReportsCfgPage(UINT templateId);
    ~CReportsCfgPage() override;

    BOOL OnKillActive() override;
    BOOL OnWizardFinish() override;
    // Writes the page's values through the setters, with notification; true.
    virtual bool ApplySettings() = 0;

    // A list setting as the text of a multi-line edit, and back: an empty
    // text is an empty list, otherwise every piece between CR LF is an item.
    static CString JoinLines(const RG<CString>& lines);
    static RG<CString> SplitLines(const CString& text);

protected:
    // Binds the control of the id as a T that follows the page's edges by
    // the given percentages (applied once the dialog is built).
    template <class T>
    T& Bind(int id, int left = 0, int top = 0, int right = 0, int bottom = 0) {
        auto control = std::make_unique<CUIControl<T>>();
        control->SubclassDlgItem(static_cast<UINT>(id), this);
        CUIControl<T>& bound = *control;
        m_sizing.push_back({&bound, left, top, right, bottom});
        m_controls.push_back(std::move(control));
        return bound;
    }
    // Fills a drop-down list with the texts in order.
    static void Fill(CComboBox& list, std::initializer_list<const wchar_t*> texts);
    // The base's dialog set-up (which moves the fields into the controls),
    // then the anchoring of the bound controls.
    BOOL FinishInit();
    // The file-open dialog over the field's text, with the title: after OK
    // the field is the chosen path with its registered folders collapsed to
    // their placeholders ("%PROGRAMDIR%..."); after Cancel it stays.
    void BrowseFile(CString* field, const wchar_t* title);
    // Posts the wizard buttons (PSWIZB_ flags) to the sheet.
    void PostWizardButtons(LPARAM buttons);

private:
    struct SSizing {
        CUIWndMove* control;
        int left, top, right, bottom;
    };
    std::vector<std::unique_ptr<CWnd>> m_controls;
    std::vector<SSizing> m_sizing;

    DECLARE_MESSAGE_MAP()
};
