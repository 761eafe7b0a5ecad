// IRisConfig: the configuration of the RIS manager: its initialisation from
// the "HIS_RIS" key, the installed implementations and the implementations
// of each RIS function.
#pragma once

#include "basecraft/rg.h"
#include "orderlink/orderlinkapi.h"
#include "orderlink/risenums.h"
#include "platform/cstring.h"

class CGKey;
class CRRisDll;
class CRRisFunction;
class CWnd;

class LV_ORDERLINK_API IRisConfig {
public:
    // Builds the function table and loads the implementations once; false
    // when the manager's keys can be neither opened nor created.
    virtual bool Init(const CGKey& key) = 0;
    virtual bool InstallDll(CString fileName, CString keyName) = 0;
    virtual bool RemoveDll(CRRisDll* dll) = 0;
    virtual int GetDllCount() = 0;
    virtual CRRisDll* GetDll(int index) = 0;
    virtual bool ConfigureDll(CRRisDll* dll, CWnd* parent) = 0;
    virtual int GetFunctionCount() = 0;
    virtual CRRisFunction* GetFunction(int index) = 0;
    virtual bool SetFunctionDlls(ERisFunction function, const RG<CRRisDll*>& dlls) = 0;
    // Appends; false, the list untouched, for a function not in the table.
    virtual bool GetFunctionDlls(ERisFunction function, RG<CRRisDll*>* dlls) = 0;

protected:
    ~IRisConfig() = default;
};
