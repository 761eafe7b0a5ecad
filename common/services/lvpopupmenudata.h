// CLVPopupMenuData: tells the module handlers for which worklist control a
// popup menu is being built.
#pragma once

#include "common/services/moduleprotocol.h"

class CUIQueueGrid;

class CLVPopupMenuData : public IMenuData_01 {
public:
    explicit CLVPopupMenuData(CUIQueueGrid* ctrl) : m_ctrl(ctrl) {}
    CLVPopupMenuData(const CLVPopupMenuData&) = default;
    CLVPopupMenuData& operator=(const CLVPopupMenuData&) = default;
    ~CLVPopupMenuData() override = default;

    // Not owned.
    CUIQueueGrid* GetCtrl() const { return m_ctrl; }

private:
    CUIQueueGrid* m_ctrl;
};
