// The order of the worklist tree: comparing RIS items by the view's sort
// keys of their level and the fixed identity keys, and sorting records.
#include "basecraft/gkey.h"
#include "basecraft/sysutil.h"
#include "orderlink/listctrl/lockorder.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rislist.h"
#include "platform/collator.h"
#include "platform/processors.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreecompare.h"
#include "queuegrid/tree/wltreectrl.h"
#include "queuegrid/tree/wltreelock.h"
#include "platform/oledatetime.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagwidgets/displayconv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

int CWLComparer::CompareSets(const NDcm::CSet& a, const NDcm::CSet& b, std::size_t from) {
    for (std::size_t i = from; i < m_keys.size(); ++i) {
        const CWLSortInfo& key = m_keys[i];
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
    if (va != vb) return CompareVRs(va, vb);
    switch (va) {
    case NDcm::EVR_DA:
    case NDcm::EVR_DT:
    case NDcm::EVR_TM:
    case NDcm::EVR_IS: return NDcm::CComparer::CompareValues(a, b);
    default: break;
    }
    if (!m_remember) return CompareStrings(va, a.ToString(), b.ToString());
    // The same comparison as CompareStrings on texts made once per value.
    const CText& x = TextOf(a);
    const CText& y = TextOf(b);
    if (!IsCollated(va)) return x.display.CompareNoCase(y.display);
    if (x.keyed && y.keyed) {
        const int c = x.key.compare(y.key);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return NPlat::CollateIgnoringCase(x.display, y.display);
}

int CWLComparer::CompareVRs(NDcm::EVR a, NDcm::EVR b) {
    // Values of different VR are never equal: an answer of 0 one way and 1
    // the other would not be an order, and sorting would run off its range.
    if ((a & 0xFF) != (b & 0xFF)) return (a & 0xFF) < (b & 0xFF) ? 1 : -1;
    return a < b ? 1 : -1;
}

namespace {

// The first eight bytes of a collation key as a number that orders as the
// keys do (keys hold no zero bytes, so a shorter key padded with zeros
// still comes first).
std::uint64_t LeadingBytes(const std::string& key) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out = out << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return out;
}

// A number's bits as an unsigned number that orders as the numbers do.
std::uint64_t OrderedBits(double value) {
    value += 0.0; // -0 and 0 are one point in time
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x8000000000000000ull ? ~bits : bits | 0x8000000000000000ull;
}

bool IsDateOrTime(NDcm::EVR vr) { return vr == NDcm::EVR_DA || vr == NDcm::EVR_DT || vr == NDcm::EVR_TM; }

} // namespace

CWLComparer::CFirstKey CWLComparer::PrepareFirstKey(const NDcm::CSet& set, const NPlat::CCollationKeyMaker& keys) const {
    CFirstKey first;
    if (m_keys.empty()) return first;
    const NDcm::CTag tag(static_cast<unsigned int>(m_keys.front().tag));
    const NDcm::CValue* value = set.FindValue(tag);
    if (!value) return first;
    first.present = true;
    first.vr = value->GetVR();
    if (IsCollated(first.vr)) {
        first.prepared = keys.Make(NVevavAzo::GetDisplayString(tag, value->ToString()), &first.key);
        if (first.prepared) first.order = LeadingBytes(first.key);
    } else if (IsDateOrTime(first.vr) && value->GetType() == NDcm::CValue::typeDateTime) {
        // Only a single valid value: lists and texts that are no date are
        // ordered by more than their point in time.
        RG<COleDateTime> times;
        if (value->Get(&times) && times.GetSize() == 1 && times[0].GetStatus() == COleDateTime::valid) {
            first.prepared = true;
            first.order = OrderedBits(NDcm::CComparer::DateTimeOrder(times[0]));
        }
    }
    return first;
}

int CWLComparer::CompareFirstKeys(const CFirstKey& a, const CFirstKey& b, bool* settled) const {
    *settled = false;
    if (m_keys.empty()) return 0;
    int result = 0;
    if (!a.present || !b.present) {
        result = a.present == b.present ? 0 : a.present ? 1 : -1;
        *settled = true;
    } else if (a.vr != b.vr) {
        result = CompareVRs(a.vr, b.vr);
        *settled = true;
    } else if (a.prepared && b.prepared) {
        *settled = true;
        if (a.order != b.order) {
            result = a.order < b.order ? -1 : 1;
        } else if (IsCollated(a.vr)) {
            const int c = a.key.compare(b.key);
            result = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
    }
    return m_keys.front().ascending ? result : -result;
}

bool CWLComparer::IsCollated(NDcm::EVR vr) {
    switch (vr) {
    case NDcm::EVR_SH:
    case NDcm::EVR_PN:
    case NDcm::EVR_LO:
    case NDcm::EVR_LT:
    case NDcm::EVR_ST:
    case NDcm::EVR_UT: return true;
    default: return false;
    }
}

const CWLComparer::CText& CWLComparer::TextOf(const NDcm::CValue& value) {
    CText& text = m_texts[&value];
    if (text.made && text.tag == m_tag) return text;
    text.made = true;
    text.tag = m_tag;
    text.display = NVevavAzo::GetDisplayString(NDcm::CTag(static_cast<unsigned int>(m_tag)), value.ToString());
    text.keyed = IsCollated(value.GetVR()) && NPlat::CollationKeyIgnoringCase(text.display, &text.key);
    return text;
}

int CWLComparer::CompareStrings(NDcm::EVR vr, CString a, CString b) {
    const NDcm::CTag tag(static_cast<unsigned int>(m_tag));
    const CString x = NVevavAzo::GetDisplayString(tag, a);
    const CString y = NVevavAzo::GetDisplayString(tag, b);
    return IsCollated(vr) ? NPlat::CollateIgnoringCase(x, y) : x.CompareNoCase(y);
}

CMapComparer::CMapComparer(ref_ptr<IUIWLView> view, bool remember) : m_view(std::move(view)), m_remember(remember) {}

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
        m_comparers[slot] = std::make_unique<CWLComparer>(std::move(keys), m_remember);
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

namespace {

struct CSortEntry {
    const IRisBase* ris = nullptr;
    CWLComparer* comparer = nullptr;
    CWLComparer::CFirstKey first;
};

// What the sort moves: the item's position and what decides most
// comparisons without looking further. `lane` is 0 for no item, else the
// kind + 1 above bit 17 and, when the first key is prepared, bit 16 and its
// VR: items of one lane with prepared keys are ordered by `order` alone
// where it differs.
struct CSortRef {
    std::uint64_t order = 0; // inverted for a descending key
    std::uint32_t index = 0;
    std::uint32_t lane = 0;
};
constexpr std::uint32_t kPreparedLane = 1u << 16;

// The positions of the items in the order CompareItems gives them (no
// item first). Each item's first key is made ready once; only items it
// does not tell apart are compared in full, from the second key when the
// first ones were found equal.
std::vector<std::size_t> SortedOrder(CMapComparer& map, const std::vector<const IRisBase*>& items) {
    std::vector<CSortEntry> entries(items.size());
    std::vector<CSortRef> refs(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        entries[i].ris = items[i];
        refs[i].index = static_cast<std::uint32_t>(i);
        if (!items[i]) continue;
        const ERisItem kind = items[i]->GetItemType();
        entries[i].comparer = &map.GetComparer(kind);
        refs[i].lane = (static_cast<std::uint32_t>(kind) + 1) << 17;
    }
    const NPlat::CCollationKeyMaker keys;
    // On several threads when there are many items: making the first keys
    // (display strings, collation keys, reading dates) is most of a sort's
    // work, and each part only reads its own items' data sets while the
    // caller keeps them as they are.
    NPlat::RunInParts(items.size(), 1024, 8, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            CSortEntry& entry = entries[i];
            if (!entry.ris) continue;
            entry.first = entry.comparer->PrepareFirstKey(entry.ris->GetDcmSet(), keys);
            if (!entry.first.present || !entry.first.prepared) continue;
            refs[i].lane |= kPreparedLane | (static_cast<std::uint32_t>(entry.first.vr) & 0xFFFF);
            refs[i].order = entry.comparer->IsAscending() ? entry.first.order : ~entry.first.order;
        }
    });
    std::sort(refs.begin(), refs.end(), [&](const CSortRef& x, const CSortRef& y) {
        if (x.lane == y.lane) {
            if (!x.lane) return false;
            if ((x.lane & kPreparedLane) && x.order != y.order) return x.order < y.order;
        } else if ((x.lane >> 17) != (y.lane >> 17)) {
            return (x.lane >> 17) < (y.lane >> 17);
        }
        const CSortEntry& a = entries[x.index];
        const CSortEntry& b = entries[y.index];
        bool settled = false;
        if (const int r = a.comparer->CompareFirstKeys(a.first, b.first, &settled)) return r < 0;
        return a.comparer->CompareSets(a.ris->GetDcmSet(), b.ris->GetDcmSet(), settled ? 1 : 0) < 0;
    });
    std::vector<std::size_t> order(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) order[i] = refs[i].index;
    return order;
}

} // namespace

void CUIWLTreeCtrl::Sort(std::vector<ref_ptr<IRisBase>>& items) {
    CMapComparer comparer(GetView(), true);
    std::vector<const IRisBase*> plain;
    plain.reserve(items.size());
    for (const ref_ptr<IRisBase>& item : items) plain.push_back(item.get());
    std::vector<ref_ptr<IRisBase>> sorted;
    sorted.reserve(items.size());
    for (std::size_t at : SortedOrder(comparer, plain)) sorted.push_back(std::move(items[at]));
    items = std::move(sorted);
}

void CUIWLTreeCtrl::SortItemRecords(std::vector<TVITEMW>& records) {
    CMapComparer comparer(GetView(), true);
    std::vector<const IRisBase*> plain;
    plain.reserve(records.size());
    for (const TVITEMW& record : records) plain.push_back(reinterpret_cast<const IRisBase*>(record.lParam));
    std::vector<TVITEMW> sorted;
    sorted.reserve(records.size());
    for (std::size_t at : SortedOrder(comparer, plain)) sorted.push_back(records[at]);
    records = std::move(sorted);
}

// ---- re-sorting the root level ----

namespace {

enum class EKeyChange { none, keys, direction };

// What differs between the root level's keys and the view's: the keys
// themselves, only the primary direction, or nothing the root level can
// follow in place (lists of different lengths or empty ones).
EKeyChange CompareKeys(const std::vector<CWLSortInfo>& current, const std::vector<CWLSortInfo>& next) {
    if (current.size() != next.size() || current.empty()) return EKeyChange::none;
    for (std::size_t i = current.size() - 1; i >= 1; --i)
        if (!(current[i] == next[i])) return EKeyChange::keys;
    if (current[0].tag != next[0].tag) return EKeyChange::keys;
    if (current[0].ascending != next[0].ascending) return EKeyChange::direction;
    return EKeyChange::none;
}

// The root-level item the item lies in (the item itself for a root).
HTREEITEM RootOf(CUIWLTreeCtrl& tree, HTREEITEM item) {
    for (HTREEITEM up = item ? tree.GetParentItem(item) : nullptr; up; up = tree.GetParentItem(up)) item = up;
    return item;
}

} // namespace

void CUIWLTreeCtrl::Resort() {
    WLTREE_LOCK();
    NGUtil::TimerEvent(L"RL_QUEUEGRID_UPDATE");
    const ref_ptr<IRisList> list = GetSafeHwnd() ? OwnerList() : ref_ptr<IRisList>();
    std::optional<CGVestralSingleLock> listLock;
    bool listLocked = false;
    std::vector<CWLSortInfo> keys;
    if (list) {
        NRLockOrder::CheckTake(ERLockRank::List);
        listLock.emplace(&list->GetMutex(), false);
        listLocked = listLock->Lock(COstrelTick(3000), true);
        if (listLocked) NRLockOrder::Taken(ERLockRank::List);
    }
    struct CListRelease {
        bool& locked;
        ~CListRelease() {
            if (locked) NRLockOrder::Released(ERLockRank::List);
        }
    } release{listLocked};
    IRisListCtrl* ctrl = OwnerListCtrl();
    const ref_ptr<IUIWLView> view = GetView();
    if (listLocked && ctrl && ctrl->IsValid() && view)
        if (const ref_ptr<CUIWLHeaderData> header = view->GetHeader(GetRootKind()))
            for (const CWLSortInfo& key : header->GetSortKeys()) keys.push_back(key);

    const EKeyChange change = CompareKeys(m_rootSortKeys, keys);
    if (change == EKeyChange::none) {
        Rebuild(false);
        return;
    }
    // The visible root items are the rows without a parent (walking the
    // rows' index is linear; sibling steps are not).
    std::vector<HTREEITEM> rows;
    for (int row = 0, count = GetRowCount(); row < count; ++row)
        if (const HTREEITEM item = GetItemAt(row); item && !GetParentItem(item)) rows.push_back(item);
    const auto rowOf = [&](HTREEITEM root) -> int {
        const auto at = std::find(rows.begin(), rows.end(), root);
        return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
    };
    m_rootSortKeys = std::move(keys);
    // The caret and the anchor count by the root rows they lie in: a row
    // inside an expanded item goes with the collapsing.
    const HTREEITEM caretRoot = RootOf(*this, GetCaretItem());
    const HTREEITEM anchorRoot = RootOf(*this, SECTreeCtrl::GetAnchorItem());
    int caretRow = rowOf(caretRoot), anchorRow = rowOf(anchorRoot);
    const int n = static_cast<int>(rows.size());
    InvalidateRow(GetItemIndex(GetCaretItem()));
    InvalidateRow(GetItemIndex(SECTreeCtrl::GetAnchorItem()));

    // Drawing waits until every row holds its item: the rows are redrawn once.
    const bool redraw = IsRedrawOn() != FALSE;
    if (redraw) SendMessage(WM_SETREDRAW, FALSE, 0);
    if (change == EKeyChange::keys) {
        // The rows' references only move among the rows: no counts change
        // (touching every item's count costs more than the sort).
        std::vector<const IRisBase*> items;
        items.reserve(rows.size());
        for (HTREEITEM row : rows) items.push_back(reinterpret_cast<const IRisBase*>(GetItemData(row)));
        const IRisBase* caretItem = caretRow >= 0 ? items[static_cast<std::size_t>(caretRow)] : nullptr;
        const IRisBase* anchorItem = anchorRow >= 0 ? items[static_cast<std::size_t>(anchorRow)] : nullptr;
        CMapComparer comparer(view, true);
        const std::vector<std::size_t> order = SortedOrder(comparer, items);
        const bool wasUpdating = m_bUpdating;
        m_bUpdating = true;
        for (int i = 0; i < n; ++i) {
            const IRisBase* ris = items[order[static_cast<std::size_t>(i)]];
            SetItemData(rows[static_cast<std::size_t>(i)], reinterpret_cast<DWORD_PTR>(ris));
            CollapseAndClear(rows[static_cast<std::size_t>(i)]);
            if (ris && ris == caretItem) caretRow = i;
            if (ris && ris == anchorItem) anchorRow = i;
        }
        m_bUpdating = wasUpdating;
    } else {
        // Collapsing first spares loading children only to clear them again.
        for (HTREEITEM row : rows) CollapseAndClear(row);
        const HTREEITEM treeAnchorRoot = RootOf(*this, m_hAnchor);
        for (int i = 0; i < n / 2; ++i)
            SwapItemsLocked(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(n - 1 - i)]);
        if (caretRow >= 0) caretRow = n - 1 - caretRow;
        if (anchorRow >= 0) anchorRow = n - 1 - anchorRow;
        // The tree's own anchor stays with its RIS item as well.
        if (const int at = rowOf(treeAnchorRoot); at >= 0) m_hAnchor = rows[static_cast<std::size_t>(n - 1 - at)];
    }
    if (redraw) SendMessage(WM_SETREDRAW, TRUE, 0);
    if (caretRow >= 0) SetFocusItem(caretRow);
    if (anchorRow >= 0) SECTreeCtrl::SetAnchorItem(GetItemAt(anchorRow));
    InvalidateRow(caretRow);
    InvalidateRow(anchorRow);
    if (change == EKeyChange::keys) RestoreSelectionState(true);
    if (GetSafeHwnd()) RedrawWindow();
    NGUtil::TimerEvent(L"RL_QUEUEGRID_UPDATE_DONE");
}

void CUIWLTreeCtrl::ResortAndNotify() {
    Resort();
    if (m_pOwner) m_pOwner->SendEventSortOrderChanged();
}

void CUIWLTreeCtrl::SwapItems(HTREEITEM first, HTREEITEM second) {
    WLTREE_LOCK();
    SwapItemsLocked(first, second);
}

void CUIWLTreeCtrl::SwapItemsLocked(HTREEITEM first, HTREEITEM second) {
    if (!first || !second || first == second || first == TVI_ROOT || second == TVI_ROOT) return;
    const bool firstExpanded = IsExpanded(first) != FALSE;
    const bool secondExpanded = IsExpanded(second) != FALSE;
    // Each item's reference moves with it: no counts change.
    const DWORD_PTR a = GetItemData(first);
    const DWORD_PTR b = GetItemData(second);
    SetItemData(first, b);
    SetItemData(second, a);
    const bool firstSelected = IsSelected(first) != FALSE;
    const bool secondSelected = IsSelected(second) != FALSE;
    if (firstSelected != secondSelected) {
        SetItemState(first, secondSelected ? TVIS_SELECTED : 0, TVIS_SELECTED);
        SetItemState(second, firstSelected ? TVIS_SELECTED : 0, TVIS_SELECTED);
    }
    // Loaded children belong to the RIS item they were loaded for: each
    // item's expansion goes with it and its children are loaded again.
    if (firstExpanded) CollapseAndClear(first);
    if (secondExpanded) {
        ExpandItem(first);
        CollapseAndClear(second);
    }
    if (firstExpanded) ExpandItem(second);
    const auto* x = reinterpret_cast<const IRisBase*>(a);
    const auto* y = reinterpret_cast<const IRisBase*>(b);
    if (!x || !y || x->GetItemType() != y->GetItemType()) {
        UpdateItemIcon(first);
        UpdateItemIcon(second);
    }
}

bool CUIWLTreeCtrl::ReadSortKey(CGKey& key, int index, CWLSortInfo* info) {
    CString text;
    CWLSortInfo read;
    if (!info || !key.GetTagCString(&text, FormatString(L"Sort%d", index)) || !read.Parse(text)) return false;
    *info = read;
    return true;
}

bool CUIWLTreeCtrl::WriteSortKey(CGKey& key, int index, const CWLSortInfo& info) {
    return key.SetTagCString(FormatString(L"Sort%d", index), info.ToText());
}
