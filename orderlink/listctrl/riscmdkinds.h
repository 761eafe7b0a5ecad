// The four commands a list controller runs on its command thread: selecting
// the list a meta-list entry describes (with back-off), querying it (with
// retries, then the per-item pass), checking that its source still answers,
// and the poll timer that does nothing but come due.
#pragma once

#include "orderlink/listctrl/riscmd.h"
#include "orderlink/rismetalistitem.h"
#include "tagstream/set.h"

#include <memory>

class IRisClock;

class LV_LISTCTRL_API CCmdStateSelectList : public CRCmdState {
public:
    CCmdStateSelectList();
    std::unique_ptr<CGCmdState> Clone() const override { return std::make_unique<CCmdStateSelectList>(*this); }
};

class LV_LISTCTRL_API CCmdStateQuery : public CRCmdState {
public:
    // The flag is the second argument of the DoQuery that made the command.
    explicit CCmdStateQuery(bool flag);
    std::unique_ptr<CGCmdState> Clone() const override { return std::make_unique<CCmdStateQuery>(*this); }
    bool GetFlag() const { return m_flag; }

private:
    bool m_flag;
};

class LV_LISTCTRL_API CCmdStateCheckConnect : public CRCmdState {
public:
    CCmdStateCheckConnect();
    std::unique_ptr<CGCmdState> Clone() const override { return std::make_unique<CCmdStateCheckConnect>(*this); }
};

class LV_LISTCTRL_API CCmdStatePollList : public CRCmdState {
public:
    explicit CCmdStatePollList(CGUID uid);
    std::unique_ptr<CGCmdState> Clone() const override { return std::make_unique<CCmdStatePollList>(*this); }
    const CGUID& GetListUID() const { return m_uid; }

private:
    CGUID m_uid;
};

class LV_LISTCTRL_API CCmdSelectList : public CRCmd {
public:
    CCmdSelectList(IRisListCtrl* ctrl, IRisMetaListItem* meta);

protected:
    bool DoExecute() override;

private:
    ref_ptr<IRisMetaListItem> m_meta;
};

class LV_LISTCTRL_API CCmdQuery : public CRCmd {
public:
    CCmdQuery(IRisListCtrl* ctrl, const NDcm::CSet& query, IRisList* list, bool flag);
    void CancelExecution() override;
    bool RunsItemPass() const { return m_itemTransaction || m_observe; }

protected:
    bool DoExecute() override;

private:
    void ItemPass();
    void Visit(const ref_ptr<IRisBase>& item);

    NDcm::CSet m_query;
    bool m_itemTransaction = false;
    bool m_observe = false;
};

class LV_LISTCTRL_API CCmdCheckConnect : public CRCmd {
public:
    // Due `delay` milliseconds from now.
    CCmdCheckConnect(IRisListCtrl* ctrl, int delay);

protected:
    bool DoExecute() override;

private:
    COstrelTick m_due;
};

class LV_LISTCTRL_API CCmdPollList : public CRCmd {
public:
    // Due `delay` milliseconds from now on the clock.
    CCmdPollList(CGUID uid, int delay, std::shared_ptr<IRisClock> clock);

protected:
    bool DoExecute() override;

private:
    std::shared_ptr<IRisClock> m_clock;
    COstrelTick m_due;
};
