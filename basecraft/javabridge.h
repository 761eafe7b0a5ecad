// CGJvm and CGJavaObject: one Java virtual machine inside the process, its
// runtime library loaded on first use, and a thin wrapper that creates an
// instance of a Java class and calls its String-to-String and boolean
// methods from any thread.
#pragma once

#include "basecraft/exceptions.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/syncobjects.h"
#include "platform/types.h"

#include <memory>

struct JavaVM_;
typedef JavaVM_ JavaVM;

class CGJavaException : public CGException {
public:
    explicit CGJavaException(const CString& message) : CGException(message) {}
    CGJavaException(const CGJavaException&) = default;
    CGException* CreateCopy() const override;
};

class CGJvm {
public:
    static CGJvm* Instance();

    CGJvm(const CGJvm&) = delete;
    CGJvm& operator=(const CGJvm&) = delete;
    ~CGJvm();

    // Starts the VM once per process from the application key's Java
    // settings; the first text is not used. Later calls return at once.
    void InitX(CString unused, CString jvmVersion, CString jarFile, RG<CString>* classPath);
    // Destroys the VM when one exists and frees the runtime library.
    void UnloadJvm();
    JavaVM* GetJavaVM() const { return m_pJvm; }

private:
    CGJvm() = default;

    HINSTANCE m_hModule = nullptr;
    JavaVM* m_pJvm = nullptr;
    CMutex m_mutex;

    static std::unique_ptr<CGJvm> s_qtype;
    static CCriticalSection s_sect;
};

class CGJavaObject {
public:
    // Starts the VM (CGJvm::InitX with the first four arguments) and
    // creates an instance of the class (JNI form, "pkg/Name") with its
    // no-argument constructor.
    CGJavaObject(CString unused, CString jvmVersion, CString jarFile, RG<CString>* classPath, CString className);
    CGJavaObject(const CGJavaObject&) = delete;
    CGJavaObject& operator=(const CGJavaObject&) = delete;
    virtual ~CGJavaObject();

    // A method "(Ljava/lang/String;)Ljava/lang/String;". A method that
    // throws gives an empty result (the Java exception is logged); a
    // method that does not exist raises CGJavaException.
    CString CallMethodX(CString method, CString argument);
    // A method "()Z"; raises CGJavaException when it does not exist or throws.
    bool CallBooleanMethodX(CString method);

private:
    void CreateInstanceX(CString className);

    CString m_strClassName;
    void* m_instance = nullptr; // the JNI global reference
};
