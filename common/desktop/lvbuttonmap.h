// The button map of a desktop's toolbars, built while the program runs so
// that each module can add its own window buttons (combo boxes and other
// controls). The docking toolkit reads the table up to its all-zero entry.
#pragma once

#include "platform/ui/toolbtn.h"

#include <vector>

class CLVButtonMap {
public:
    // Bit of a window button's style in its entry.
    static constexpr unsigned long kWindowStyleBit = 0x10000000;

    CLVButtonMap();
    ~CLVButtonMap();
    CLVButtonMap(const CLVButtonMap&) = delete;
    CLVButtonMap& operator=(const CLVButtonMap&) = delete;

    void AddStdButton(unsigned long commandId, unsigned long style);
    void AddWndButton(SECButtonClass* buttonClass, unsigned long commandId, unsigned long windowId, unsigned long style,
                      unsigned long windowStyle, unsigned short width, unsigned short height, unsigned long extra);
    // Valid until the next button is added: the table may move then.
    const SECBtnMapEntry* GetMapPtr() const { return m_entries.data(); }

private:
    void AddButton(SECButtonClass* buttonClass, unsigned long commandId, unsigned long style, unsigned long param1,
                   unsigned long param2, unsigned long param3, unsigned long param4, unsigned long param5);
    void AddNullEntry();

    std::vector<SECBtnMapEntry> m_entries;
};
