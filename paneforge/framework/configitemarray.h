// CUIConfigItemArray: the configuration items of a page in their order,
// owned, with the user level they are shown for; reading, display, data
// exchange and writing go through every item in list order.
#pragma once

#include "paneforge/framework/configitem.h"

#include <algorithm>
#include <memory>
#include <vector>

class CUIConfigItemArray {
public:
    explicit CUIConfigItemArray(CUIConfigItem::LEVEL userLevel = CUIConfigItem::LEVEL_ADMIN);
    CUIConfigItemArray(const CUIConfigItemArray&) = delete;
    CUIConfigItemArray& operator=(const CUIConfigItemArray&) = delete;
    ~CUIConfigItemArray();

    void Add(std::unique_ptr<CUIConfigItem> item);
    void InsertAt(int index, CUIConfigItem* item);
    void RemoveAt(int index);
    CUIConfigItem* GetAt(int index) { return m_items.at(static_cast<std::size_t>(index)).get(); }
    const CUIConfigItem* GetAt(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
    int GetSize() const { return static_cast<int>(m_items.size()); }

    void SetUserLevel(CUIConfigItem::LEVEL level) { m_userLevel = level; }
    CUIConfigItem::LEVEL GetUserLevel() const { return m_userLevel; }

    void FromRegistry();
    void ToRegistry();
    void InitDisplay();
    void DoDataExchange(CDataExchange* dx);

private:
    CUIConfigItem::LEVEL m_userLevel;
    std::vector<std::unique_ptr<CUIConfigItem>> m_items;
};
