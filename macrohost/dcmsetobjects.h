// The COM objects behind CScrDcmSet, CScrDcmSetImage and CScrDcmSetWritable.
#pragma once

#include "macrohost/comobject.h"
#include "macrohost/interfaces.h"

namespace NDcm {
class CSet;
class CValue;
} // namespace NDcm
class CDDicomIOD;

namespace NMacroHost {
// The text a script reads for a value (absent: the empty text).
CString ScriptText(const NDcm::CValue* value);
} // namespace NMacroHost

class CScrClassDcmSet final : public NMacroHost::CDualObject<IScrClassDcmSet> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetValue(long tag, VARIANT* value) override;
    HRESULT GetVR(long tag, BSTR* vr) override;
    void SetSet(NDcm::CSet* set) { m_set = set; }

protected:
    const IID& InterfaceId() const override { return NScrTypeLib::IID_IScrClassDcmSet; }
    HRESULT InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) override;

private:
    NDcm::CSet* m_set = nullptr;
};

class CScrClassDcmSetImage final : public NMacroHost::CDualObject<IScrClassDcmSet> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetValue(long tag, VARIANT* value) override;
    HRESULT GetVR(long tag, BSTR* vr) override;
    void SetImage(CDDicomIOD* image) { m_image = image; }

protected:
    const IID& InterfaceId() const override { return NScrTypeLib::IID_IScrClassDcmSet; }
    HRESULT InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) override;

private:
    CDDicomIOD* m_image = nullptr;
};

class CScrClassDcmSetWritable final : public NMacroHost::CDualObject<IScrClassDcmSetWritable> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetValue(long tag, VARIANT* value) override;
    HRESULT GetVR(long tag, BSTR* vr) override;
    HRESULT SetValue(long tag, VARIANT value, VARIANT_BOOL* success) override;
    void SetSet(NDcm::CSet* set) { m_set = set; }
    const NDcm::CSet* GetSet() const { return m_set; }

protected:
    const IID& InterfaceId() const override { return NScrTypeLib::IID_IScrClassDcmSetWritable; }
    HRESULT InvokeMember(DISPID id, DISPPARAMS* params, VARIANT* result) override;

private:
    NDcm::CSet* m_set = nullptr;
};
