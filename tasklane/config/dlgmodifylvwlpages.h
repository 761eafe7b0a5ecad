// The three pages of the internal worklist dialog: "General" (description,
// kind of worklist, priors), "Active studies" (active sources, active query
// and collapse criteria) and "Prior studies" (prior sources and query).
// Sources and fields edited in a page reach the dialog's copy at once.
#pragma once

#include "basecraft/rgq.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "tagstream/tag.h"
#include "tasklane/config/dlgconfigsimple.h"
#include "widgetry/wndmove.h"

class CSource;
namespace NDcm {
class CSet;
}

class CDlgModifyLVWLGeneral : public CDlgConfigSimple {
public:
    static constexpr UINT kTemplate = 28005;
    static constexpr int kDescriptionEdit = 1011;
    static constexpr int kMaxPriorsEdit = 1012;
    static constexpr int kTypeCombo = 1032;
    static constexpr int kAllowAsPriorCheck = 1039;

    CDlgModifyLVWLGeneral(CWnd* parent, ref_ptr<CMetaListItemLVWL> copy);

    void OnOK() override { UpdateData(TRUE); }
    void LoadValues() override;
    bool SaveValues() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    int m_allowAsPrior = 0;
    CString m_description;
    DWORD m_maxPriors = 0;
    CUIControl<CComboBox> m_type;
};

// What the Active and Prior pages share: a source list and a query list
// with their buttons, over the sources and the query the page names.
class CDlgModifyLVWLLists : public CDlgConfigSimple {
public:
    static constexpr int kSourceList = 1034;
    static constexpr int kAddSource = 1051;
    static constexpr int kModifySource = 1052;
    static constexpr int kDeleteSource = 1053;
    static constexpr int kQueryList = 1041;
    static constexpr int kAddQuery = 1044;
    static constexpr int kModifyQuery = 1045;
    static constexpr int kDeleteQuery = 1046;

    using CDlgConfigSimple::CDlgConfigSimple;

    void OnOK() override { UpdateData(TRUE); }
    void LoadValues() override;

    void OnAddSource();
    void OnDeleteSource();
    void OnModifySource();
    void OnAddQuery() { AddField(Query(), m_query, true); }
    void OnDeleteQuery() { DeleteField(Query(), m_query); }
    void OnModifyQuery() { ModifyField(Query(), m_query, true); }

protected:
    // The page's sources (with their setter) and query in the copy.
    virtual const RGQ<CSource>& Sources() const = 0;
    virtual void SetSources(const RGQ<CSource>& sources) = 0;
    virtual NDcm::CSet& Query() = 0;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void FillSources();
    // One row per element but private ones: tag, description and, with a
    // third column, the value's display text; the tag as item data.
    static void FillFields(CListCtrl& list, const NDcm::CSet& set);
    void AddField(NDcm::CSet& set, CListCtrl& list, bool editable);
    void DeleteField(NDcm::CSet& set, CListCtrl& list);
    void ModifyField(NDcm::CSet& set, CListCtrl& list, bool editable);
    static void SetColumns(CListCtrl& list, std::initializer_list<const wchar_t*> names);
    // Puts the value in the set under the tag, replacing the element of
    // replaced; false (the set unchanged) with a message when the value
    // does not suit the tag.
    bool PutField(NDcm::CSet& set, NDcm::CTag tag, const CString& value, NDcm::CTag replaced);

    CUIControl<CListBox> m_sources;
    CUIControl<CListCtrl> m_query;

    DECLARE_MESSAGE_MAP()
};

class CDlgModifyLVWLActive : public CDlgModifyLVWLLists {
public:
    static constexpr UINT kTemplate = 28006;
    static constexpr int kCollapseList = 1043;
    static constexpr int kAddCollapse = 1047;
    static constexpr int kModifyCollapse = 1048;
    static constexpr int kDeleteCollapse = 1049;

    CDlgModifyLVWLActive(CWnd* parent, ref_ptr<CMetaListItemLVWL> copy);

    void LoadValues() override;
    bool SaveValues() override;
    void OnAddCollapse();
    void OnDeleteCollapse();
    void OnModifyCollapse();

protected:
    const RGQ<CSource>& Sources() const override;
    void SetSources(const RGQ<CSource>& sources) override;
    NDcm::CSet& Query() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CUIControl<CListCtrl> m_collapse;

    DECLARE_MESSAGE_MAP()
};

class CDlgModifyLVWLPrior : public CDlgModifyLVWLLists {
public:
    static constexpr UINT kTemplate = 28007;

    CDlgModifyLVWLPrior(CWnd* parent, ref_ptr<CMetaListItemLVWL> copy);

    bool SaveValues() override;

protected:
    const RGQ<CSource>& Sources() const override;
    void SetSources(const RGQ<CSource>& sources) override;
    NDcm::CSet& Query() override;
};
