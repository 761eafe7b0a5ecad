// The Java virtual machine through JNI: a VM started from the runtime
// library the caller loaded, and what the Java bridge does with it on the
// calling thread (instances of a class, String-to-String and boolean
// calls), each with the text of the Java exception it met.
#pragma once

#include "platform/cstring.h"

#include <initializer_list>
#include <string>
#include <vector>

struct JavaVM_;
typedef JavaVM_ JavaVM;

namespace NPlat {

// Starts a VM with the options ("-D...", "-Xmx...") through the
// JNI_CreateJavaVM entry of a loaded runtime library; null when it fails.
JavaVM* CreateJavaVm(void* createEntry, const std::vector<std::string>& options);
void DestroyJavaVm(JavaVM* vm);

// The calling thread attached to the VM for one operation and detached
// again when it ends, unless it was attached before (a Java thread, or an
// outer operation): such a thread stays attached. The local references the
// operation makes are freed when it ends. Each call describes and clears
// the Java exception it meets and gives its toString text.
class CJavaThread {
public:
    enum EResult { Done, NoClass, NoMethod, Threw };

    explicit CJavaThread(JavaVM* vm);
    ~CJavaThread();
    CJavaThread(const CJavaThread&) = delete;
    CJavaThread& operator=(const CJavaThread&) = delete;
    bool IsAttached() const { return m_env != nullptr; }
    // True when this object attached the thread (and will detach it).
    bool AttachedHere() const { return m_attachedHere; }

    // A global reference to a new instance of the class (JNI form,
    // "pkg/Name") made by its no-argument constructor.
    EResult NewInstance(const std::string& className, void** instance, CString* exception);
    void DeleteInstance(void* instance);
    // The instance's method "(Ljava/lang/String;)Ljava/lang/String;".
    EResult CallString(void* instance, const std::string& className, const std::string& method, const CString& argument,
                       CString* result, CString* exception);
    // The instance's method "()Z".
    EResult CallBoolean(void* instance, const std::string& className, const std::string& method, bool* result,
                        CString* exception);

    // Single JNI steps for callers that keep their own classes and method
    // ids. Handles are JNI references (local unless said otherwise); a null
    // result means the step failed, with the Java exception, if any, left
    // pending for TakeException.
    void* FindClass(const std::string& name);
    void* GetMethodId(void* cls, const std::string& name, const std::string& signature);
    void* NewObject(void* cls, void* constructor);
    // A global reference that outlives the operation.
    void* NewGlobalRef(void* object);
    void* NewString(const CString& text);
    // The string's UTF-16 characters; empty for null.
    CString GetString(void* text);
    // The string read as modified UTF-8; empty for null.
    CString GetStringUtf(void* text);
    // Calls with object arguments; a Java exception is left pending.
    void CallVoid(void* object, void* method, std::initializer_list<void*> arguments);
    void* CallObject(void* object, void* method, std::initializer_list<void*> arguments);
    // Describes and clears the pending Java exception and gives its
    // toString text; empty when none is pending.
    CString TakeException();
    bool HasException();

private:
    JavaVM* m_vm;
    void* m_env = nullptr;
    bool m_attachedHere = false;
    bool m_framePushed = false;
};

} // namespace NPlat
