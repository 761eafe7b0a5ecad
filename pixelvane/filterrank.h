// The 3x3 rank filters: median ("MEDIAN"), minimum ("MINIMUM") and maximum
// ("MAXIMUM"), each leaving the outermost rows and columns unchanged.
#pragma once

#include "pixelvane/filter.h"

class CVFilterMedian : public CVFilter {
public:
    explicit CVFilterMedian(const CString& name) : CVFilter(L"MEDIAN", name) {}

protected:
    ~CVFilterMedian() override = default;

private:
    bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const override;
};

class CVFilterMinimum : public CVFilter {
public:
    explicit CVFilterMinimum(const CString& name) : CVFilter(L"MINIMUM", name) {}

protected:
    ~CVFilterMinimum() override = default;

private:
    bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const override;
};

class CVFilterMaximum : public CVFilter {
public:
    explicit CVFilterMaximum(const CString& name) : CVFilter(L"MAXIMUM", name) {}

protected:
    ~CVFilterMaximum() override = default;

private:
    bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const override;
};
