#include "orderlink/listctrl/riscmd.h"

#include "tagstream/set.h"

CRCmdStateItems::~CRCmdStateItems() = default;

void CRCmdStateItems::Add(const NDcm::CSet& set, bool success) {
    m_allSuccessful = m_allSuccessful && success;
    m_success.push_back(success);
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(set);
    m_sets.push_back(std::move(copy));
}

void CRCmdStateItems::Add(const NDcm::CSet& set, CString text, bool success) {
    Add(set, success);
    m_sets.back()->InsertValue(NDcm::CTag(0x3109, 0x1011), std::move(text));
}

const NDcm::CSet* CRCmdStateItems::GetSet(int index, bool* success) const {
    const auto at = static_cast<std::size_t>(index);
    *success = m_success[at];
    return m_sets[at].get();
}

CRCmdState::CRCmdState(int total, COstrelTick estimate, CString name, unsigned long properties,
                       unsigned long animation, ref_ptr<CRCmdStateItems> items)
    : CGCmdState(total, estimate, std::move(name), animation), m_properties(properties),
      m_items(items ? std::move(items) : ref_ptr<CRCmdStateItems>(new CRCmdStateItems)) {}

CRCmdState::~CRCmdState() = default;

std::unique_ptr<CGCmdState> CRCmdState::Clone() const { return std::make_unique<CRCmdState>(*this); }

CRCmd::CRCmd(IRisListCtrl* ctrl, std::unique_ptr<CRCmdState> state) : CGCmd(std::move(state)), m_pCtrl(ctrl) {}

CRCmd::~CRCmd() = default;
