#include "archlink/session/javathreadenv.h"

namespace {

JavaVM* RunningVm() {
    JavaVM* vm = CGJvm::Instance()->GetJavaVM();
    if (!vm) throw CGJavaException(L"Java VM not running");
    return vm;
}

} // namespace

CJavaThreadEnv::CJavaThreadEnv() : m_thread(RunningVm()) {
    if (!m_thread.IsAttached()) throw CGJavaException(L"Failed to attach the thread to the Java VM");
}

void CJavaThreadEnv::Fail(const CString& text) { throw CGJavaException(text + L" (" + GetExceptionText() + L")"); }

void* CJavaThreadEnv::FindClass(const CString& name) {
    void* cls = m_thread.FindClass(name.ToUtf8());
    if (!cls) Fail(L"Java Class not found: " + name);
    return cls;
}

void* CJavaThreadEnv::GetMethodID(void* cls, const CString& name, const CString& signature) {
    void* method = m_thread.GetMethodId(cls, name.ToUtf8(), signature.ToUtf8());
    if (!method) Fail(L"Java method not found: " + name + L", signature: " + signature);
    return method;
}

void* CJavaThreadEnv::NewObject(void* cls, void* constructor) {
    void* object = m_thread.NewObject(cls, constructor);
    if (!object) Fail(L"Failed to create new object");
    return object;
}

void* CJavaThreadEnv::NewGlobalRef(void* object) {
    void* global = m_thread.NewGlobalRef(object);
    if (!global) Fail(L"Failed to create global reference");
    return global;
}

void CJavaThreadEnv::CallVoidMethod(void* object, void* method, std::initializer_list<void*> arguments) {
    m_thread.CallVoid(object, method, arguments);
    // A Java exception whose text is empty is a failure all the same.
    if (m_thread.HasException()) Fail(L"Method call failed");
}

void* CJavaThreadEnv::CallObjectMethod(void* object, void* method, std::initializer_list<void*> arguments) {
    void* result = m_thread.CallObject(object, method, arguments);
    // A Java exception whose text is empty is a failure all the same.
    if (m_thread.HasException()) Fail(L"Method call failed");
    return result;
}
