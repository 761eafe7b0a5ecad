// The role-profile choice of a smart-card log-on: CDlgSpineUrpSelection
// lists all the user's role profiles in CDisabledItemComboBox, a drop-down
// list whose items can be disabled: the profiles that do not apply on this
// workstation are drawn grey and cannot be chosen.
#pragma once

#include "basecraft/rgq.h"
#include "gatekeep/urp.h"
#include "widgetry/comboboxex.h"
#include "widgetry/dialogex.h"

class CDisabledItemComboBox : public CUIComboBoxEx {
public:
    // An item is enabled when its data is 1; indexes past the end count as enabled.
    virtual bool IsItemEnabled(unsigned int index) const;

    void DrawItem(DRAWITEMSTRUCT* item) override;
    void MeasureItem(MEASUREITEMSTRUCT*) override {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The key's choice over the items from the current one: the first or
    // last enabled item, or the nearest enabled one above or below; -1 when
    // the key chooses nothing or no enabled item is found.
    int KeyTarget(UINT key, int current) const;

private:
    // A grey item chosen as the list closed gives way to the text before it.
    void UndoDisabledChoice();

    CString m_savedText;
};

class CDlgSpineUrpSelection : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 26011;
    static constexpr int kProfileList = 26010;

    CDlgSpineUrpSelection(const RGQ<CUrp>& profiles, CWnd* parent);

    // The profile confirmed with OK.
    CUrp GetSelectedUrp() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CDisabledItemComboBox m_list;
    RGQ<CUrp> m_profiles;
    int m_selected = -1;
};
