// The 3x3 rank filters: median ("MEDIAN"), minimum ("MINIMUM") and maximum
// ("MAXIMUM"), each leaving the outermost rows and columns unchanged.
#pragma once

#include "pixelvane/filter.h"

// What the three share: the nine samples around each inner sample, ranked.
class CVFilterRank : public CVFilter {
public:
    enum ERank { MEDIAN, MINIMUM, MAXIMUM };

protected:
    CVFilterRank(const CString& type, const CString& name, ERank rank) : CVFilter(type, name), m_rank(rank) {}
    ~CVFilterRank() override = default;

private:
    bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const override;

    ERank m_rank;
};

class CVFilterMedian : public CVFilterRank {
public:
    explicit CVFilterMedian(const CString& name) : CVFilterRank(L"MEDIAN", name, MEDIAN) {}
};

class CVFilterMinimum : public CVFilterRank {
public:
    explicit CVFilterMinimum(const CString& name) : CVFilterRank(L"MINIMUM", name, MINIMUM) {}
};

class CVFilterMaximum : public CVFilterRank {
public:
    explicit CVFilterMaximum(const CString& name) : CVFilterRank(L"MAXIMUM", name, MAXIMUM) {}
};
