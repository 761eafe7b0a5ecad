// The semantic values of the layout-definition language: what a token or a
// reduced rule hands to the rule that uses it. Plain data only, so that the
// parser can move its stack when it grows; every pointer is owned by the
// slot that holds it until a rule takes it over.
#pragma once

#include "layoutrules/treedef.h"

#include <memory>
#include <vector>

class CString;
class CVHangCriteria;
class CVHangSeriesInfo;
class CVHangViewportInfo;
class CVSeriesProperties;
class CVViewportProperties;
template <class T>
class RG;

// What a splitter announces: how the children lie and how many there are.
struct AreaSplitterValue {
    bool splitHorizontal = true;
    int count = 1;
};

// A window as written: "SpecifiedValue", "Auto" or "FullRange", then the
// numbers of a specified window.
struct WindowPropertyValue {
    const wchar_t* kind = L"SpecifiedValue";
    double centre = 0;
    double width = 0;
    int function = 0;
    double slope = 0;
    double param = 0;
};

struct ZoomPropertyValue {
    int type = 0;
    double factor = 0;
};

using CVLayoutNodeList = CVTreeDef::CList;
using CVLayoutCriteriaList = std::vector<std::unique_ptr<CVHangCriteria>>;

union CVLayoutValue {
    int integer;
    unsigned long hex;
    double real;
    CString* string;
    AreaSplitterValue* splitter;
    CVLayoutNodeList* nodes;
    CVTreeDef* node;
    CVHangSeriesInfo* seriesInfo;
    CVHangViewportInfo* viewportInfo;
    CVSeriesProperties* seriesProperties;
    CVViewportProperties* viewportProperties;
    WindowPropertyValue* window;
    ZoomPropertyValue* zoom;
    CVLayoutCriteriaList* criteria;
    CVHangCriteria* criterion;
    RG<CString>* values;
};
