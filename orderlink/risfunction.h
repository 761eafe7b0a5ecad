// CRRisFunction: one RIS function (meta list, list, patient query,
// notification, transaction, result storage, ...) with the loaders of the
// implementations that serve it, in the order they are asked. The loaders
// belong to the RIS manager.
#pragma once

#include "basecraft/rg.h"
#include "orderlink/orderlinkapi.h"
#include "orderlink/risenums.h"
#include "platform/cstring.h"

class CRRisDll;

class LV_ORDERLINK_API CRRisFunction {
public:
    CRRisFunction(ERisFunction function, CString shortName, CString description);
    virtual ~CRRisFunction();

    // The name of the function's registry key and of its log texts.
    CString GetShortName() const { return m_shortName; }
    CString GetDescription() const { return m_description; }
    ERisFunction GetFunction() const { return m_function; }
    void SetRisDlls(const RG<CRRisDll*>& dlls);
    const RG<CRRisDll*>& GetRisDlls() const { return m_dlls; }

private:
    CString m_shortName;
    CString m_description;
    ERisFunction m_function;
    RG<CRRisDll*> m_dlls;
};
