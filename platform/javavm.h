// The Java virtual machine through JNI: a VM started from the runtime
// library the caller loaded, and what the Java bridge does with it on the
// calling thread (instances of a class, String-to-String and boolean
// calls), each with the text of the Java exception it met.
#pragma once

#include "platform/cstring.h"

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
// again when it ends. Each call describes and clears the Java exception it
// meets and gives its toString text.
class CJavaThread {
public:
    enum EResult { Done, NoClass, NoMethod, Threw };

    explicit CJavaThread(JavaVM* vm);
    ~CJavaThread();
    CJavaThread(const CJavaThread&) = delete;
    CJavaThread& operator=(const CJavaThread&) = delete;
    bool IsAttached() const { return m_env != nullptr; }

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

private:
    JavaVM* m_vm;
    void* m_env = nullptr;
};

} // namespace NPlat
