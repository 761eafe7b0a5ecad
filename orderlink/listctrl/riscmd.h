// The RIS layer's shape of the foundation's commands: CRCmd, the base of
// every list-controller command; CRCmdState, its state with the list it
// worked on, property bits and result items; CRCmdStateItems, the data sets
// a command touched, each with its success, for result dialogs.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/cmdprocessor/cmdstate.h"
#include "orderlink/listctrl/listctrlapi.h"
#include "orderlink/rislist.h"

#include <memory>
#include <vector>

class IRisListCtrl;

// Property bits of a RIS command state.
constexpr unsigned long RCMD_PROP_CAN_CANCEL = 2;
// While a command carrying it runs, the controller holds back queries and
// re-queries once when it has ended.
constexpr unsigned long RCMD_PROP_EXCLUSIVE = 8;

class LV_LISTCTRL_API CRCmdStateItems : public CRefObject {
public:
    CRCmdStateItems() = default;
    ~CRCmdStateItems() override;

    // Keeps a deep copy of the set.
    void Add(const NDcm::CSet& set, bool success);
    // The same, with the text as (3109,1011) in the copy only.
    void Add(const NDcm::CSet& set, CString text, bool success);
    int GetSize() const { return static_cast<int>(m_sets.size()); }
    // The index must lie inside; `success` must point somewhere writable.
    const NDcm::CSet* GetSet(int index, bool* success) const;
    bool IsSuccessful() const { return m_allSuccessful; }
    bool IsUIHandled() const { return m_uiHandled; }
    void SetUIHandled() { m_uiHandled = true; }

private:
    std::vector<std::unique_ptr<NDcm::CSet>> m_sets;
    std::vector<bool> m_success;
    bool m_allSuccessful = true;
    bool m_uiHandled = false;
};

class LV_LISTCTRL_API CRCmdState : public CGCmdState {
public:
    // Properties come fourth, the foundation's animation value fifth; no
    // items gives a new empty set of items.
    CRCmdState(int total, COstrelTick estimate, CString name, unsigned long properties, unsigned long animation,
               ref_ptr<CRCmdStateItems> items = {});
    // Shares the list and the items.
    CRCmdState(const CRCmdState& other) = default;
    ~CRCmdState() override;

    std::unique_ptr<CGCmdState> Clone() const override;

    ref_ptr<IRisList> GetRisList() const { return m_list; }
    void SetRisList(IRisList* list) { m_list = ref_ptr<IRisList>(list); }
    unsigned long GetProperties() const { return m_properties; }
    void SetProperties(unsigned long properties) { m_properties = properties; }
    ref_ptr<CRCmdStateItems> GetItems() const { return m_items; }

private:
    ref_ptr<IRisList> m_list;
    unsigned long m_properties;
    ref_ptr<CRCmdStateItems> m_items;
};

class LV_LISTCTRL_API CRCmd : public CGCmd {
public:
    // The state may come later through SetState, before the command is queued.
    CRCmd(IRisListCtrl* ctrl, std::unique_ptr<CRCmdState> state);
    IRisListCtrl* GetListCtrl() const { return m_pCtrl; }

protected:
    ~CRCmd() override;
    CRCmdState* GetStateEx() const { return static_cast<CRCmdState*>(GetState()); }

private:
    IRisListCtrl* m_pCtrl;
};
