#include "common/desktop/lvbuttonmap.h"

#include <cstring>

CLVButtonMap::CLVButtonMap() { AddNullEntry(); }

CLVButtonMap::~CLVButtonMap() = default;

void CLVButtonMap::AddStdButton(unsigned long commandId, unsigned long style) {
    AddButton(&SECStdBtn::classSECStdBtn, commandId, style, 0, 0, 0, 0, 0);
}

void CLVButtonMap::AddWndButton(SECButtonClass* buttonClass, unsigned long commandId, unsigned long windowId,
                                unsigned long style, unsigned long windowStyle, unsigned short width,
                                unsigned short height, unsigned long extra) {
    const unsigned long sizes = static_cast<unsigned long>(width) | (static_cast<unsigned long>(height) << 16);
    AddButton(buttonClass, commandId, style | kWindowStyleBit, windowId, windowStyle, sizes, extra, 0);
}

void CLVButtonMap::AddButton(SECButtonClass* buttonClass, unsigned long commandId, unsigned long style,
                             unsigned long param1, unsigned long param2, unsigned long param3, unsigned long param4,
                             unsigned long param5) {
    // The terminator so far takes the button and a new one follows it.
    AddNullEntry();
    SECBtnMapEntry& entry = m_entries[m_entries.size() - 2];
    entry.m_pBtnClass = buttonClass;
    entry.m_nID = static_cast<UINT>(commandId);
    entry.m_nStyle = static_cast<UINT>(style);
    entry.m_nParams[0] = static_cast<UINT>(param1);
    entry.m_nParams[1] = static_cast<UINT>(param2);
    entry.m_nParams[2] = static_cast<UINT>(param3);
    entry.m_nParams[3] = static_cast<UINT>(param4);
    entry.m_nParams[4] = static_cast<UINT>(param5);
}

void CLVButtonMap::AddNullEntry() {
    m_entries.emplace_back();
    // Padding included, so the terminator is zeros byte for byte.
    std::memset(static_cast<void*>(&m_entries.back()), 0, sizeof(SECBtnMapEntry));
}
