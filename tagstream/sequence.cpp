/*
 * Owns the items in order and keeps the links along which character sets are inherited: each item
 * points to this sequence, and the sequence to the set that holds it. Items come in through
 * InsertSet, also when Copy appends them. Taking one out cuts its link, so RemoveSet first has to
 * make up for what the item inherited.
 */
#include "tagstream/sequence.h"

#include "tagstream/dump.h"
#include "tagstream/set.h"

#include <stdexcept>

namespace NDcm {

CSequence::CSequence() = default;
CSequence::~CSequence() = default;

CSet& CSequence::GetAt(int index) {
    if (index < 0 || index >= GetSize()) throw std::out_of_range("CSequence::GetAt");
    return *m_items[static_cast<std::size_t>(index)];
}

const CSet& CSequence::GetAt(int index) const { return const_cast<CSequence*>(this)->GetAt(index); }

bool CSequence::InsertSet(int index, std::unique_ptr<CSet> item) {
    // A refused item is destroyed with the parameter that owns it.
    if (!item || index < 0 || index > GetSize()) return false;
    item->SetEncap(this);
    m_items.insert(m_items.begin() + index, std::move(item));
    return true;
}

void CSequence::Copy(const CSequence& other) {
    // Copying a sequence onto itself would grow m_items while the loop walks it.
    if (&other == this) return;
    for (const auto& item : other.m_items) {
        auto copy = std::make_unique<CSet>();
        copy->Copy(*item);
        InsertSet(GetSize(), std::move(copy));
    }
}

std::unique_ptr<CSet> CSequence::RemoveSet(int index) {
    if (index < 0 || index >= GetSize()) return nullptr;
    std::unique_ptr<CSet> item = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    // Once detached, the item reports only its own character sets below, not those it found
    // through this sequence.
    item->SetEncap(nullptr);
    // Detached, the item would lose the character sets it inherited.
    if (item->GetCharsetInfo().IsEmpty() && m_parent && !m_parent->GetCharsetInfo().IsEmpty())
        item->SetCharsetInfo(m_parent->GetCharsetInfo());
    return item;
}

void CSequence::Dump(CDump* dump) const {
    dump->WritePrefix();
    *dump << L"sequence with " << CDump::StrNumber(GetSize(), L"item") << L"\r\n";
    for (const auto& item : m_items) item->Dump(dump);
}

void CSequence::Dump() const { Dump(CDump::OnStandardError().get()); }

} // namespace NDcm
