/*
 * Defines the GUIDs of the script host's library and the constant table that describes its types.
 * The member lists feed the rows of interfaces and events, and the coclass rows point to the
 * interface ids defined at the top. The finished table refers to all the rows and is handed out by
 * Table(). Everything here is constant data, so there is no set-up call to make first.
 */
#include "macrohost/typelib.h"

namespace NScrTypeLib {

const GUID LIBID_OSTREL_SCRLib{0xD9F74677, 0xF885, 0x11D2, {0xA6, 0x97, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};

// COM knows an interface by its GUID and not by its name. A client built against one of these
// values finds the interface only while the value stays the same.
const IID IID__IScrClassEvaluateEvents{0xF6A2A898, 0xF624, 0x11D2, {0xA6, 0x96, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};
const IID IID__IScrClassEvalParamEvents{0x8A2A56A2, 0x36E8, 0x11D4, {0x82, 0x85, 0x00, 0x50, 0x04, 0x9D, 0x7E, 0x79}};
const IID IID_IScrClassDcmSet{0xDDD26BCD, 0xF6F6, 0x11D2, {0xA6, 0x96, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};
const IID IID_IScrClassDcmSetWritable{0xBBBAEE14, 0xCA6F, 0x11D3, {0x88, 0x06, 0x00, 0x10, 0x4B, 0x59, 0xC8, 0x97}};
const IID IID_IScrClassEvaluate{0xF6A2A896, 0xF624, 0x11D2, {0xA6, 0x96, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};
const IID IID_IScrClassEvalParam{0x72334FE1, 0x3AC0, 0x11D4, {0x82, 0x86, 0x00, 0x50, 0x04, 0x9D, 0x7E, 0x79}};
const IID IID_IScrClassLog{0x1FAC7C51, 0x257D, 0x11D3, {0xA6, 0xDA, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};

// A class has an id of its own beside that of its interface, and the two can differ in a single
// digit: ScrClassEvaluate starts with F6A2A897, its interface with F6A2A896 and its events with
// F6A2A898. Take care not to swap them when editing.
const CLSID CLSID_ScrClassEvaluate{0xF6A2A897, 0xF624, 0x11D2, {0xA6, 0x96, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};
const CLSID CLSID_ScrClassEvalParam{0x1FAC7C52, 0x257D, 0x11D3, {0xA6, 0xDA, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};
const CLSID CLSID_ScrClassLog{0x8A2A56A3, 0x36E8, 0x11D4, {0x82, 0x85, 0x00, 0x50, 0x04, 0x9D, 0x7E, 0x79}};
const CLSID CLSID_ScrClassDcmSet{0xDDD26BCE, 0xF6F6, 0x11D2, {0xA6, 0x96, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};
const CLSID CLSID_ScrClassDcmSetImage{0xBBBAEE11, 0xCA6F, 0x11D3, {0x88, 0x06, 0x00, 0x10, 0x4B, 0x59, 0xC8, 0x97}};
const CLSID CLSID_ScrClassDcmSetWritable{0xBBBAEE13, 0xCA6F, 0x11D3, {0x88, 0x06, 0x00, 0x10, 0x4B, 0x59, 0xC8, 0x97}};
const CLSID CLSID_OstrelScriptSite{0xDDD26BEE, 0xF6F6, 0x11D2, {0xA6, 0x96, 0x00, 0x10, 0x4B, 0x41, 0x69, 0x99}};

namespace {

// The site's interface as the platform declares it; named only.
const IID IID_IActiveScriptSiteDecl{0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

// Both event interfaces use this list, so a change here alters the two of them. The id equals
// DISPID_Evaluate.
const TYPELIB_MEMBER kEvaluateEvents[] = {{1, L"Evaluate", L"method Evaluate"}};
// The numbers repeat EDispId in the header by hand; a caller that binds by id reaches the wrong
// method if the two drift apart.
const TYPELIB_MEMBER kDcmSet[] = {{1, L"GetValue", L"method GetValue"}, {2, L"GetVR", L"method GetVR"}};
// GetValue and GetVR keep the ids they have in kDcmSet, and SetValue follows as 3.
const TYPELIB_MEMBER kDcmSetWritable[] = {
    {1, L"GetValue", L"method GetValue"}, {2, L"GetVR", L"method GetVR"}, {3, L"SetValue", L"method SetValue"}};
// Error is 2 and Warning is 3, as in EDispId; the order is not one of severity.
const TYPELIB_MEMBER kLog[] = {
    {1, L"Info", L"method Info"}, {2, L"Error", L"method Error"}, {3, L"Warning", L"method Warning"}};

// The number after each member list is its length, written by hand: a method added to kDcmSet
// needs its 2 raised as well. Interfaces without members of their own give a null list and 0. In a
// coclass row the last two pointers are its interface and its events, the latter null where it has
// none. ScrClassDcmSet and ScrClassDcmSetImage share one interface.
const TYPELIB_TYPE kTypes[] = {
    {L"_IScrClassEvaluateEvents", TKIND_DISPATCH, IID__IScrClassEvaluateEvents, L"_IScrClassEvaluateEvents Interface",
     kEvaluateEvents, 1, nullptr, nullptr, nullptr},
    {L"_IScrClassEvalParamEvents", TKIND_DISPATCH, IID__IScrClassEvalParamEvents,
     L"_IScrClassEvalParamEvents Interface", kEvaluateEvents, 1, nullptr, nullptr, nullptr},
    {L"IScrClassDcmSet", TKIND_DISPATCH, IID_IScrClassDcmSet, L"IScrClassDcmSet Interface", kDcmSet, 2, nullptr,
     nullptr, nullptr},
    {L"IScrClassDcmSetWritable", TKIND_DISPATCH, IID_IScrClassDcmSetWritable, L"IScrClassDcmSetWritable Interface",
     kDcmSetWritable, 3, nullptr, nullptr, nullptr},
    {L"IScrClassEvaluate", TKIND_DISPATCH, IID_IScrClassEvaluate, L"IScrClassEvaluate Interface", nullptr, 0, nullptr,
     nullptr, nullptr},
    {L"IScrClassEvalParam", TKIND_DISPATCH, IID_IScrClassEvalParam, L"IScrClassEvalParam Interface", nullptr, 0,
     nullptr, nullptr, nullptr},
    {L"IScrClassLog", TKIND_DISPATCH, IID_IScrClassLog, L"IScrClassLog Interface", kLog, 3, nullptr, nullptr, nullptr},
    {L"IActiveScriptSite", TKIND_INTERFACE, IID_IActiveScriptSiteDecl, L"", nullptr, 0, nullptr, nullptr, nullptr},
    {L"ScrClassEvaluate", TKIND_COCLASS, CLSID_ScrClassEvaluate, L"ScrClassEvaluate Class", nullptr, 0, nullptr,
     &IID_IScrClassEvaluate, &IID__IScrClassEvaluateEvents},
    {L"ScrClassEvalParam", TKIND_COCLASS, CLSID_ScrClassEvalParam, L"ScrClassEvalParam Class", nullptr, 0, nullptr,
     &IID_IScrClassEvalParam, &IID__IScrClassEvalParamEvents},
    {L"ScrClassLog", TKIND_COCLASS, CLSID_ScrClassLog, L"ScrClassLog Class", nullptr, 0, nullptr, &IID_IScrClassLog,
     nullptr},
    {L"ScrClassDcmSet", TKIND_COCLASS, CLSID_ScrClassDcmSet, L"ScrClassDcmSet Class", nullptr, 0, nullptr,
     &IID_IScrClassDcmSet, nullptr},
    {L"ScrClassDcmSetImage", TKIND_COCLASS, CLSID_ScrClassDcmSetImage, L"ScrClassDcmSetImage Class", nullptr, 0,
     nullptr, &IID_IScrClassDcmSet, nullptr},
    {L"ScrClassDcmSetWritable", TKIND_COCLASS, CLSID_ScrClassDcmSetWritable, L"ScrClassDcmSetWritable Class", nullptr,
     0, nullptr, &IID_IScrClassDcmSetWritable, nullptr},
    {L"OstrelScriptSite", TKIND_COCLASS, CLSID_OstrelScriptSite, L"OstrelScriptSite Class", nullptr, 0, nullptr,
     &IID_IActiveScriptSiteDecl, nullptr},
};

// The number of types is computed from the array, so a new row in kTypes is counted without a
// change here.
const TYPELIB_TABLE kTable{L"OSTREL_SCRLib",
                           LIBID_OSTREL_SCRLib,
                           kMajor,
                           kMinor,
                           0x409,
                           L"OSTREL_SCR 1.0 Type Library",
                           kTypes,
                           static_cast<UINT>(sizeof kTypes / sizeof kTypes[0])};

} // namespace

// The table lives as long as the program, so callers may keep the reference and free nothing.
const TYPELIB_TABLE& Table() { return kTable; }

} // namespace NScrTypeLib
