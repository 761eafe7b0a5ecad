/*
 * Wraps the JNI calls for starting a Java VM and calling objects in it, with JNI types passed as
 * plain pointers. A CJavaThread ties the current thread to the VM for its lifetime, and its
 * methods use the environment found by the constructor, so they need a successful attach and must
 * stay on that thread. The thin wrappers leave a Java exception pending for the caller to take;
 * NewInstance, CallString and CallBoolean take it themselves and report an EResult with its text.
 */
#include "platform/javavm.h"

#include <jni.h>

namespace NPlat {

namespace {

using CreateJavaVMFn = jint (*)(JavaVM**, void**, void*);

const jint kJniVersion = 0x10002; // JNI 1.2

JNIEnv* Env(void* env) { return static_cast<JNIEnv*>(env); }

// A null string and characters that cannot be had both give an empty text. The characters are not
// zero-terminated, so the length is passed on in bytes, two per UTF-16 unit.
CString JavaString(JNIEnv* env, jstring text) {
    if (!text) return CString();
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) return CString();
    const CString result = CString::FromUtf16LE(chars, static_cast<std::size_t>(length) * 2);
    env->ReleaseStringChars(text, chars);
    return result;
}

// Describes and clears the pending Java exception and gives its toString text.
CString TakeJavaException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return CString();
    env->ExceptionDescribe();
    // Cleared before the calls below, since JNI permits few functions while an exception is
    // pending.
    env->ExceptionClear();
    CString text;
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        jstring s = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString is Java code and may throw too; that second exception is dropped so none stays
        // pending on return.
        if (env->ExceptionCheck()) env->ExceptionClear();
        text = JavaString(env, s);
    } else if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    return text;
}

// The method of the class, or why there is none (the exception taken).
CJavaThread::EResult FindMethod(JNIEnv* env, const std::string& className, const std::string& method,
                                const char* signature, jmethodID* id, CString* exception) {
    jclass cls = env->FindClass(className.c_str());
    *id = cls ? env->GetMethodID(cls, method.c_str(), signature) : nullptr;
    // A null id has two causes, told apart by cls: without a class it is NoClass, with one
    // NoMethod.
    if (*id) return CJavaThread::Done;
    *exception = TakeJavaException(env);
    return cls ? CJavaThread::NoMethod : CJavaThread::NoClass;
}

} // namespace

JavaVM* CreateJavaVm(void* createEntry, const std::vector<std::string>& options) {
    if (!createEntry) return nullptr;
    // The options are copied because optionString is a pointer to writable characters. The copies
    // must live until the create call returns.
    std::vector<std::string> texts = options;
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) vmOptions[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not know makes creation fail, and the caller gets null.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    JavaVM* vm = nullptr;
    const auto create = reinterpret_cast<CreateJavaVMFn>(createEntry);
    // JNI attaches the creating thread, so a CJavaThread made on it later finds an environment and
    // does not detach it.
    if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    return vm;
}

void DestroyJavaVm(JavaVM* vm) {
    if (vm) vm->DestroyJavaVM();
}

CJavaThread::CJavaThread(JavaVM* vm) : m_vm(vm) {
    if (!m_vm) return;
    JNIEnv* env = nullptr;
    // Detaching a thread that someone else attached would pull the VM from
    // under its Java frames.
    if (m_vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) == JNI_OK) {
        m_env = env;
    } else {
        JavaVMAttachArgs args{kJniVersion, nullptr, nullptr};
        // On failure m_env is not set, and the destructor, finding it null, has nothing to undo.
        if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) return;
        m_env = env;
        m_attachedHere = true;
    }
    // Local references made from here on belong to this frame and die with it, so classes, strings
    // and objects returned by the wrappers must not be kept beyond this CJavaThread. NewGlobalRef
    // makes one that can be.
    m_framePushed = env->PushLocalFrame(16) == JNI_OK;
    // A failed push leaves an OutOfMemoryError pending, which would disturb the next call. Work
    // goes on without the frame.
    if (!m_framePushed) env->ExceptionClear();
}

CJavaThread::~CJavaThread() {
    if (!m_env) return;
    // The frame is popped before detaching because the environment is invalid once the thread has
    // left the VM.
    if (m_framePushed) Env(m_env)->PopLocalFrame(nullptr);
    if (m_attachedHere) m_vm->DetachCurrentThread();
}

// JNI wants slashes in the name, as in java/lang/String. Null means a pending exception, to be
// fetched with TakeException before further calls.
void* CJavaThread::FindClass(const std::string& name) { return Env(m_env)->FindClass(name.c_str()); }

void* CJavaThread::GetMethodId(void* cls, const std::string& name, const std::string& signature) {
    // A null class passes through as null, so a caller can chain the class, constructor and object
    // steps and test the last result.
    if (!cls) return nullptr;
    return Env(m_env)->GetMethodID(static_cast<jclass>(cls), name.c_str(), signature.c_str());
}

void* CJavaThread::NewObject(void* cls, void* constructor) {
    if (!cls || !constructor) return nullptr;
    return Env(m_env)->NewObject(static_cast<jclass>(cls), static_cast<jmethodID>(constructor));
}

void* CJavaThread::NewGlobalRef(void* object) {
    return object ? Env(m_env)->NewGlobalRef(static_cast<jobject>(object)) : nullptr;
}

void* CJavaThread::NewString(const CString& text) {
    const std::u16string utf16 = text.ToUtf16();
    // The length is in UTF-16 units, not characters: one outside the basic plane counts as two.
    return Env(m_env)->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}

CString CJavaThread::GetString(void* text) { return JavaString(Env(m_env), static_cast<jstring>(text)); }

CString CJavaThread::GetStringUtf(void* text) {
    if (!text) return CString();
    JNIEnv* env = Env(m_env);
    const char* chars = env->GetStringUTFChars(static_cast<jstring>(text), nullptr);
    if (!chars) return CString();
    const CString result = CString::FromUtf8(chars);
    env->ReleaseStringUTFChars(static_cast<jstring>(text), chars);
    return result;
}

namespace {
// Packs the arguments in order for the JNI calls that take an array. Each goes in as an object
// reference, so methods with primitive parameters such as int cannot be called this way.
std::vector<jvalue> Values(std::initializer_list<void*> arguments) {
    std::vector<jvalue> values;
    for (void* argument : arguments) {
        jvalue value{};
        value.l = static_cast<jobject>(argument);
        values.push_back(value);
    }
    return values;
}
} // namespace

void CJavaThread::CallVoid(void* object, void* method, std::initializer_list<void*> arguments) {
    const std::vector<jvalue> values = Values(arguments);
    Env(m_env)->CallVoidMethodA(static_cast<jobject>(object), static_cast<jmethodID>(method), values.data());
}

void* CJavaThread::CallObject(void* object, void* method, std::initializer_list<void*> arguments) {
    const std::vector<jvalue> values = Values(arguments);
    // The result is a local reference, or null; since a method may also return null normally,
    // HasException tells whether it threw.
    return Env(m_env)->CallObjectMethodA(static_cast<jobject>(object), static_cast<jmethodID>(method), values.data());
}

bool CJavaThread::HasException() { return Env(m_env)->ExceptionCheck() == JNI_TRUE; }

CString CJavaThread::TakeException() { return TakeJavaException(Env(m_env)); }

// Builds the object with the constructor that takes no arguments. The instance handed out is a
// global reference, valid across threads and after this CJavaThread ends, until DeleteInstance
// frees it.
CJavaThread::EResult CJavaThread::NewInstance(const std::string& className, void** instance, CString* exception) {
    JNIEnv* env = Env(m_env);
    *instance = nullptr;
    jclass cls = env->FindClass(className.c_str());
    if (!cls) {
        *exception = TakeJavaException(env);
        return NoClass;
    }
    jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
    jobject object = ctor ? env->NewObject(cls, ctor) : nullptr;
    if (!object) {
        *exception = TakeJavaException(env);
        // Without a constructor id the lookup failed; with one, the constructor or the allocation
        // did.
        return ctor ? Threw : NoMethod;
    }
    *instance = env->NewGlobalRef(object);
    env->DeleteLocalRef(object);
    return Done;
}

void CJavaThread::DeleteInstance(void* instance) {
    if (instance) Env(m_env)->DeleteGlobalRef(static_cast<jobject>(instance));
}

// Looks up the class and method anew on each call, so className must name the instance's class or
// a base of it. The result is written on Done alone; the other outcomes fill exception instead.
CJavaThread::EResult CJavaThread::CallString(void* instance, const std::string& className, const std::string& method,
                                             const CString& argument, CString* result, CString* exception) {
    JNIEnv* env = Env(m_env);
    jmethodID id = nullptr;
    if (const EResult found =
            FindMethod(env, className, method, "(Ljava/lang/String;)Ljava/lang/String;", &id, exception);
        found != Done)
        return found;
    const std::string utf16 = argument.ToUtf16LE();
    std::vector<jchar> chars(utf16.size() / 2);
    // Joins two bytes into a unit, low byte first: 0x41 0x00 becomes 0x0041. The casts to unsigned
    // char keep bytes from 0x80 up from being sign-extended over the high half.
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<jchar>(static_cast<unsigned char>(utf16[2 * i]) |
                                      (static_cast<unsigned char>(utf16[2 * i + 1]) << 8));
    jstring arg = env->NewString(chars.data(), static_cast<jsize>(chars.size()));
    jstring text = static_cast<jstring>(env->CallObjectMethod(static_cast<jobject>(instance), id, arg));
    // Checked before the returned reference is used, as it means nothing after a throw.
    if (env->ExceptionCheck()) {
        *exception = TakeJavaException(env);
        return Threw;
    }
    *result = JavaString(env, text);
    return Done;
}

// Same course as CallString for a method without arguments; the signature must match exactly, so
// one returning a boxed Boolean is reported as NoMethod.
CJavaThread::EResult CJavaThread::CallBoolean(void* instance, const std::string& className, const std::string& method,
                                              bool* result, CString* exception) {
    JNIEnv* env = Env(m_env);
    jmethodID id = nullptr;
    if (const EResult found = FindMethod(env, className, method, "()Z", &id, exception); found != Done) return found;
    const jboolean value = env->CallBooleanMethod(static_cast<jobject>(instance), id);
    // False is also a regular answer, so the exception check alone separates it from a failed
    // call.
    if (env->ExceptionCheck()) {
        *exception = TakeJavaException(env);
        return Threw;
    }
    *result = value == JNI_TRUE;
    return Done;
}

} // namespace NPlat
