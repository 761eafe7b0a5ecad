#include "pixelvane/graphiclayer.h"

#include "tagstream/set.h"

void CVGraphicLayer::Init(const CString& name, int order, const CString& description) {
    m_name = name;
    m_order = order;
    m_description = description;
}

bool CVGraphicLayer::WriteTo(NDcm::CSet* item) const {
    item->InsertValue(NDcm::CTag(0x0070, 0x0002), m_name);
    item->InsertValue(NDcm::CTag(0x0070, 0x0062), m_order);
    if (m_hasGrey) item->InsertValue(NDcm::CTag(0x0070, 0x0066), m_grey);
    if (m_hasColor) item->InsertValue(NDcm::CTag(0x0070, 0x0067), m_color);
    if (!m_description.IsEmpty()) item->InsertValue(NDcm::CTag(0x0070, 0x0068), m_description);
    return true;
}
