// CCtlMonitorConfig and CCtlMonitorConfigEx: how many monitor groups a
// workstation has and how each is arranged in rows and columns, as
// hanging protocols and the configuration pages exchange it.
#pragma once

#include "platform/cstring.h"

#include <vector>

class CCtlMonitorConfig {
public:
    // Rows, then columns, read as a wide string stream reads them; a number
    // that cannot be read leaves its field as it was.
    void Init(const CString& text);
    // "<rows>x<columns>".
    CString ToString() const;
    bool IsValid() const { return m_rows > 0 && m_columns > 0; }

    int m_rows = 0;
    int m_columns = 0;
};

class CCtlMonitorConfigEx {
public:
    CCtlMonitorConfigEx() = default;
    CCtlMonitorConfigEx(int rows, int columns);

    void AddMonitorGroup(const CCtlMonitorConfig& group) { m_groups.push_back(group); }
    // The index must be valid.
    CCtlMonitorConfig GetMonitorGroup(int index) const { return m_groups[static_cast<std::size_t>(index)]; }
    int GetMonitorGroupCount() const { return static_cast<int>(m_groups.size()); }
    // At least one group, and every group valid.
    bool IsValid() const;
    // The groups' texts joined by "+"; empty without groups.
    CString ToString() const;

private:
    std::vector<CCtlMonitorConfig> m_groups;
};
