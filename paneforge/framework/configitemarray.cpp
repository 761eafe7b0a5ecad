/*
 * Passes each stage of a page's work on to the items in list order and owns them through
 * unique_ptr. InitDisplay hands them the user level held here, so a level set later takes effect
 * only when InitDisplay runs again.
 */
#include "paneforge/framework/configitemarray.h"

#include "platform/ui/dialog.h"

CUIConfigItemArray::CUIConfigItemArray(CUIConfigItem::LEVEL userLevel) : m_userLevel(userLevel) {}

CUIConfigItemArray::~CUIConfigItemArray() = default;

void CUIConfigItemArray::Add(std::unique_ptr<CUIConfigItem> item) {
    if (item) m_items.push_back(std::move(item));
}

void CUIConfigItemArray::InsertAt(int index, CUIConfigItem* item) {
    // Ownership is taken at once, so the item is freed even if the insertion throws.
    std::unique_ptr<CUIConfigItem> owned(item);
    if (!owned) return;
    // Out-of-range places go to the nearest end: in a list of 4, index -3 becomes 0 and 9 becomes
    // 4, which appends.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, GetSize()));
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
}

void CUIConfigItemArray::RemoveAt(int index) {
    if (index < 0 || index >= GetSize()) return;
    // Destroys the item too; a pointer got earlier from GetAt is invalid afterwards.
    m_items.erase(m_items.begin() + index);
}

void CUIConfigItemArray::FromRegistry() {
    for (auto& item : m_items) item->FromRegistry();
}

void CUIConfigItemArray::ToRegistry() {
    for (auto& item : m_items) item->ToRegistry();
}

void CUIConfigItemArray::InitDisplay() {
    for (auto& item : m_items) item->InitDisplay(m_userLevel);
}

void CUIConfigItemArray::DoDataExchange(CDataExchange* dx) {
    // The first refused value ends the exchange: the user fixes it before the others are taken.
    for (auto& item : m_items) {
        item->DoDataExchange(dx);
        if (dx->m_bFailed) return;
    }
}
