// CJavaThreadEnv: the calling thread attached to the process's Java VM for
// one group of bean calls, with the JNI steps the PACS client needs; each
// step that fails raises CGJavaException with the Java exception's text.
// A thread that was attached before stays attached.
#pragma once

#include "basecraft/javabridge.h"
#include "platform/cstring.h"
#include "platform/javavm.h"

#include <initializer_list>

class CJavaThreadEnv {
public:
    // Raises CGJavaException when there is no VM or the thread cannot be attached.
    CJavaThreadEnv();
    CJavaThreadEnv(const CJavaThreadEnv&) = delete;
    CJavaThreadEnv& operator=(const CJavaThreadEnv&) = delete;

    void* FindClass(const CString& name);
    void* GetMethodID(void* cls, const CString& name, const CString& signature);
    void* NewObject(void* cls, void* constructor);
    void* NewGlobalRef(void* object);
    void DeleteGlobalRef(void* object) { m_thread.DeleteInstance(object); }
    void CallVoidMethod(void* object, void* method, std::initializer_list<void*> arguments);
    void* CallObjectMethod(void* object, void* method, std::initializer_list<void*> arguments);
    void* NewString(const CString& text) { return m_thread.NewString(text); }
    CString GetString(void* text) { return m_thread.GetString(text); }
    CString GetStringUTF(void* text) { return m_thread.GetStringUtf(text); }
    // The pending Java exception's toString text, cleared; empty when none.
    CString GetExceptionText() { return m_thread.TakeException(); }

private:
    [[noreturn]] void Fail(const CString& text);

    NPlat::CJavaThread m_thread;
};
