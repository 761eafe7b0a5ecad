// The order of the worklist tree: comparing RIS items by the view's sort
// keys of their level and the fixed identity keys, and sorting records.
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreecompare.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagwidgets/displayconv.h"

#include <algorithm>
#include <mutex>

int CWLComparer::CompareSets(const NDcm::CSet& a, const NDcm::CSet& b) {
    for (const CWLSortInfo& key : m_keys) {
        const NDcm::CTag tag(static_cast<unsigned int>(key.tag));
        const NDcm::CValue* x = a.FindValue(tag);
        const NDcm::CValue* y = b.FindValue(tag);
        if (!x && !y) continue;
        int result = 0;
        if (x && !y) {
            result = 1;
        } else if (!x) {
            result = -1;
        } else {
            m_tag = key.tag;
            const int r = CompareValues(*x, *y);
            result = r > 0 ? 1 : r < 0 ? -1 : 0;
        }
        if (result != 0) return key.ascending ? result : -result;
    }
    return 0;
}

int CWLComparer::CompareValues(const NDcm::CValue& a, const NDcm::CValue& b) {
    const NDcm::EVR va = a.GetVR();
    const NDcm::EVR vb = b.GetVR();
    // Values of different VR are never equal: an answer of 0 one way and 1
    // the other would not be an order, and sorting would run off its range.
    if (va != vb) {
        if ((va & 0xFF) != (vb & 0xFF)) return (va & 0xFF) < (vb & 0xFF) ? 1 : -1;
        return va < vb ? 1 : -1;
    }
    switch (va) {
    case NDcm::EVR_DA:
    case NDcm::EVR_DT:
    case NDcm::EVR_TM:
    case NDcm::EVR_IS: return NDcm::CComparer::CompareValues(a, b);
    default: return CompareStrings(va, a.ToString(), b.ToString());
    }
}

int CWLComparer::CompareStrings(NDcm::EVR vr, CString a, CString b) {
    const NDcm::CTag tag(static_cast<unsigned int>(m_tag));
    const CString x = NVevavAzo::GetDisplayString(tag, a);
    const CString y = NVevavAzo::GetDisplayString(tag, b);
    switch (vr) {
    case NDcm::EVR_SH:
    case NDcm::EVR_PN:
    case NDcm::EVR_LO:
    case NDcm::EVR_LT:
    case NDcm::EVR_ST:
    case NDcm::EVR_UT: return x.CollateNoCase(y);
    default: return x.CompareNoCase(y);
    }
}

CMapComparer::CMapComparer(ref_ptr<IUIWLView> view) : m_view(std::move(view)) {}

CMapComparer::~CMapComparer() = default;

CWLComparer& CMapComparer::GetComparer(ERisItem kind) {
    const std::size_t slot = static_cast<std::size_t>(kind) < m_comparers.size() ? static_cast<std::size_t>(kind) : 0;
    if (!m_comparers[slot]) {
        std::vector<CWLSortInfo> keys;
        if (m_view)
            if (const ref_ptr<CUIWLHeaderData> header = m_view->GetHeader(kind))
                for (const CWLSortInfo& key : header->GetSortKeys()) keys.push_back(key);
        const auto& identity = CUIWLTreeCtrl::GetIdentityKeys();
        keys.insert(keys.end(), identity.begin(), identity.end());
        m_comparers[slot] = std::make_unique<CWLComparer>(std::move(keys));
    }
    return *m_comparers[slot];
}

int CMapComparer::CompareItems(const IRisBase& a, const IRisBase& b) {
    const ERisItem ka = a.GetItemType();
    const ERisItem kb = b.GetItemType();
    if (ka != kb) return ka < kb ? -1 : 1;
    return GetComparer(ka).CompareSets(a.GetDcmSet(), b.GetDcmSet());
}

const std::vector<CWLSortInfo>& CUIWLTreeCtrl::GetIdentityKeys() {
    static const std::vector<CWLSortInfo> keys = [] {
        std::vector<CWLSortInfo> k;
        for (unsigned long tag : {0x0020000Dul, 0x00100020ul, 0x31091020ul, 0x0020000Eul, 0x40080040ul, 0x00080018ul,
                                  0x40080200ul, 0x00100010ul})
            k.push_back(CWLSortInfo{tag, true});
        return k;
    }();
    return keys;
}

int CUIWLTreeCtrl::CompareItem(HTREEITEM a, HTREEITEM b) {
    const ref_ptr<IRisBase> x = GetItemRef(a);
    const ref_ptr<IRisBase> y = GetItemRef(b);
    if (!x || !y) return x ? 1 : y ? -1 : 0;
    CMapComparer comparer(GetView());
    return comparer.CompareItems(*x, *y);
}

void CUIWLTreeCtrl::Sort(std::vector<ref_ptr<IRisBase>>& items) {
    CMapComparer comparer(GetView());
    std::sort(items.begin(), items.end(), [&](const ref_ptr<IRisBase>& a, const ref_ptr<IRisBase>& b) {
        if (!a || !b) return !a && b;
        return comparer.CompareItems(*a, *b) < 0;
    });
}

void CUIWLTreeCtrl::SortItemRecords(std::vector<TVITEMW>& records) {
    CMapComparer comparer(GetView());
    std::sort(records.begin(), records.end(), [&](const TVITEMW& a, const TVITEMW& b) {
        const auto* x = reinterpret_cast<const IRisBase*>(a.lParam);
        const auto* y = reinterpret_cast<const IRisBase*>(b.lParam);
        if (!x || !y) return !x && y;
        return comparer.CompareItems(*x, *y) < 0;
    });
}

void CUIWLTreeCtrl::Resort() {
    // Rebuilding sorts the root level by the view's current keys; the view's filters stay as they are.
    if (GetSafeHwnd()) Rebuild(false);
}

void CUIWLTreeCtrl::ResortAndNotify() { Resort(); }
void CUIWLTreeCtrl::SwapItems(HTREEITEM, HTREEITEM) {}
bool CUIWLTreeCtrl::ReadSortKey(CGKey&, int, CWLSortInfo*) { return false; }
bool CUIWLTreeCtrl::WriteSortKey(CGKey&, int, const CWLSortInfo&) { return false; }
