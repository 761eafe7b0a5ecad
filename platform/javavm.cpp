#include "platform/javavm.h"

#include <jni.h>

namespace NPlat {

namespace {

using CreateJavaVMFn = jint (*)(JavaVM**, void**, void*);

const jint kJniVersion = 0x10002; // JNI 1.2

JNIEnv* Env(void* env) { return static_cast<JNIEnv*>(env); }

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
CString TakeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return CString();
    env->ExceptionDescribe();
    env->ExceptionClear();
    CString text;
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        jstring s = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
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
    if (*id) return CJavaThread::Done;
    *exception = TakeException(env);
    return cls ? CJavaThread::NoMethod : CJavaThread::NoClass;
}

} // namespace

JavaVM* CreateJavaVm(void* createEntry, const std::vector<std::string>& options) {
    if (!createEntry) return nullptr;
    std::vector<std::string> texts = options;
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) vmOptions[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = kJniVersion;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    JavaVM* vm = nullptr;
    const auto create = reinterpret_cast<CreateJavaVMFn>(createEntry);
    if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    return vm;
}

void DestroyJavaVm(JavaVM* vm) {
    if (vm) vm->DestroyJavaVM();
}

CJavaThread::CJavaThread(JavaVM* vm) : m_vm(vm) {
    if (!m_vm) return;
    JavaVMAttachArgs args{kJniVersion, nullptr, nullptr};
    JNIEnv* env = nullptr;
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) == JNI_OK) m_env = env;
}

CJavaThread::~CJavaThread() {
    if (m_env) m_vm->DetachCurrentThread();
}

CJavaThread::EResult CJavaThread::NewInstance(const std::string& className, void** instance, CString* exception) {
    JNIEnv* env = Env(m_env);
    *instance = nullptr;
    jclass cls = env->FindClass(className.c_str());
    if (!cls) {
        *exception = TakeException(env);
        return NoClass;
    }
    jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
    jobject object = ctor ? env->NewObject(cls, ctor) : nullptr;
    if (!object) {
        *exception = TakeException(env);
        return ctor ? Threw : NoMethod;
    }
    *instance = env->NewGlobalRef(object);
    env->DeleteLocalRef(object);
    return Done;
}

void CJavaThread::DeleteInstance(void* instance) {
    if (instance) Env(m_env)->DeleteGlobalRef(static_cast<jobject>(instance));
}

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
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<jchar>(static_cast<unsigned char>(utf16[2 * i]) |
                                      (static_cast<unsigned char>(utf16[2 * i + 1]) << 8));
    jstring arg = env->NewString(chars.data(), static_cast<jsize>(chars.size()));
    jstring text = static_cast<jstring>(env->CallObjectMethod(static_cast<jobject>(instance), id, arg));
    if (env->ExceptionCheck()) {
        *exception = TakeException(env);
        return Threw;
    }
    *result = JavaString(env, text);
    return Done;
}

CJavaThread::EResult CJavaThread::CallBoolean(void* instance, const std::string& className, const std::string& method,
                                              bool* result, CString* exception) {
    JNIEnv* env = Env(m_env);
    jmethodID id = nullptr;
    if (const EResult found = FindMethod(env, className, method, "()Z", &id, exception); found != Done) return found;
    const jboolean value = env->CallBooleanMethod(static_cast<jobject>(instance), id);
    if (env->ExceptionCheck()) {
        *exception = TakeException(env);
        return Threw;
    }
    *result = value == JNI_TRUE;
    return Done;
}

} // namespace NPlat
