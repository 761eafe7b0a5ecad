// CUIWLDlgQuery: the dialog in which the user enters values for the query
// fields of a worklist view, one field editor per field stacked top to
// bottom, and gets them back as query keys. It may offer the values of the
// last query again (the kept query).
#pragma once

#include "queuegrid/header/wltagdescription.h"

#include "basecraft/rgr.h"
#include "platform/ui/controls.h"
#include "tagstream/set.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <vector>

class CUIWLQueryCtrl;

class CUIWLDlgQuery : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10521;
    static constexpr int kKeepCheck = 1130;
    static constexpr int kClearButton = 10519;
    static constexpr int kHelpButton = 57670;

    // How the keep check box starts.
    enum EKeepQuery { KeepQueryOn = 0, KeepQueryOff = 1, KeepQueryStored = 2 };

    // noKeep: the dialog serves a view definition; it neither offers nor
    // touches the kept query. allowEmpty: no value at all may be confirmed.
    CUIWLDlgQuery(CWnd* parent, bool allowEmpty, bool noKeep, EKeepQuery mode);
    ~CUIWLDlgQuery() override;

    // The values shown on entry and the fields, in screen order; in mode
    // KeepQueryStored the kept values replace the given ones while the kept
    // query is on. Always true.
    bool Set(const NDcm::CSet& query, const RGR<CUIWLTagDescription>& fields);
    // The values confirmed with OK. Always true.
    bool Get(NDcm::CSet* query) const;

    // The field editors, in field order.
    int GetEditorCount() const { return static_cast<int>(m_editors.size()); }
    CUIWLQueryCtrl* GetEditor(int i) const { return m_editors.at(static_cast<std::size_t>(i)); }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void OnClear();
    void DoDataExchange(CDataExchange* dx) override;

    CUIControl<CButton> m_keepCheck;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_clear;
    CUIControl<CButton> m_help;

    DECLARE_MESSAGE_MAP()

private:
    void DestroyEditors();

    bool m_keep = false;
    const bool m_noKeep;
    const bool m_allowEmpty;
    const EKeepQuery m_keepMode;
    std::vector<CUIWLQueryCtrl*> m_editors; // owned
    NDcm::CSet m_query;
    RGR<CUIWLTagDescription> m_fields;
};
