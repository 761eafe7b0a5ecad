// The dual interfaces of the objects that scripts see.
#pragma once

#include "platform/comauto.h"

class IScrClassDcmSet : public IDispatch {
public:
    virtual HRESULT GetValue(long tag, VARIANT* value) = 0;
    virtual HRESULT GetVR(long tag, BSTR* vr) = 0;
};

class IScrClassDcmSetWritable : public IDispatch {
public:
    virtual HRESULT GetValue(long tag, VARIANT* value) = 0;
    virtual HRESULT GetVR(long tag, BSTR* vr) = 0;
    virtual HRESULT SetValue(long tag, VARIANT value, VARIANT_BOOL* success) = 0;
};

class IScrClassLog : public IDispatch {
public:
    virtual HRESULT Info(BSTR message) = 0;
    virtual HRESULT Error(BSTR message) = 0;
    virtual HRESULT Warning(BSTR message) = 0;
};

class IScrClassEvaluate : public IDispatch {};
class IScrClassEvalParam : public IDispatch {};
