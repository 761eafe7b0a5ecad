// The script host's type library: the interfaces, events and coclasses of
// the objects that scripts see, with their GUIDs, dispatch ids and names.
#pragma once

#include "platform/typelib.h"

namespace NScrTypeLib {

extern const GUID LIBID_OSTREL_SCRLib;
constexpr WORD kMajor = 1;
constexpr WORD kMinor = 0;

extern const IID IID__IScrClassEvaluateEvents;
extern const IID IID__IScrClassEvalParamEvents;
extern const IID IID_IScrClassDcmSet;
extern const IID IID_IScrClassDcmSetWritable;
extern const IID IID_IScrClassEvaluate;
extern const IID IID_IScrClassEvalParam;
extern const IID IID_IScrClassLog;

extern const CLSID CLSID_ScrClassEvaluate;
extern const CLSID CLSID_ScrClassEvalParam;
extern const CLSID CLSID_ScrClassLog;
extern const CLSID CLSID_ScrClassDcmSet;
extern const CLSID CLSID_ScrClassDcmSetImage;
extern const CLSID CLSID_ScrClassDcmSetWritable;
extern const CLSID CLSID_OstrelScriptSite;

enum EDispId : DISPID {
    DISPID_Evaluate = 1,
    DISPID_GetValue = 1,
    DISPID_GetVR = 2,
    DISPID_SetValue = 3,
    DISPID_Info = 1,
    DISPID_Error = 2,
    DISPID_Warning = 3,
};

const TYPELIB_TABLE& Table();

} // namespace NScrTypeLib
