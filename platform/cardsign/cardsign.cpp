// The challenge-signing library: the card's key signs over PKCS#11. Each
// signing loads the configured PKCS#11 module, logs on to the first
// initialised token with the PIN the prompt gives, signs with its first RSA
// signing key and lets everything go again, so that a card taken out or
// put in between two signings is seen as it is.
#include "platform/cardsign.h"

#include "platform/cstring.h"
#include "platform/module.h"

#include <p11-kit/pkcs11.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Recursive: the PIN prompt runs a dialog, whose message loop may sign again.
std::recursive_mutex g_lock;
// ConfigureSigning writes these three and SignChallenge reads them, both under g_lock. The context
// pointer is only kept and handed back to the prompt, so whoever configured it must keep it alive
// until another configuration replaces it.
std::string g_module;
PFNCardPinPrompt g_prompt = nullptr;
void* g_context = nullptr;

// One text per thread, so a failure in one thread does not overwrite the text another is about to
// read through LastErrorString.
thread_local std::string t_lastError;

// The names of the return values a user is likeliest to meet. Any other value gives an empty text,
// never null, and the message then shows the number alone.
const char* ReturnValueName(CK_RV rv) {
    switch (rv) {
    case CKR_PIN_INCORRECT: return "CKR_PIN_INCORRECT";
    case CKR_PIN_LOCKED: return "CKR_PIN_LOCKED";
    case CKR_PIN_LEN_RANGE: return "CKR_PIN_LEN_RANGE";
    case CKR_PIN_EXPIRED: return "CKR_PIN_EXPIRED";
    case CKR_TOKEN_NOT_PRESENT: return "CKR_TOKEN_NOT_PRESENT";
    case CKR_DEVICE_REMOVED: return "CKR_DEVICE_REMOVED";
    case CKR_DEVICE_ERROR: return "CKR_DEVICE_ERROR";
    case CKR_MECHANISM_INVALID: return "CKR_MECHANISM_INVALID";
    case CKR_KEY_TYPE_INCONSISTENT: return "CKR_KEY_TYPE_INCONSISTENT";
    case CKR_USER_ALREADY_LOGGED_IN: return "CKR_USER_ALREADY_LOGGED_IN";
    case CKR_GENERAL_ERROR: return "CKR_GENERAL_ERROR";
    default: return "";
    }
}

// Sets the last error of the thread: what failed, with the module's return value.
int Fail(const std::string& what, CK_RV rv) {
    // The longest text is 48 characters: 4 for " (0x", 16 hexadecimal digits, a blank, the 26 of
    // CKR_USER_ALREADY_LOGGED_IN and the bracket. A longer name added above must still fit in 64
    // with the NUL. CKR_PIN_INCORRECT, for example, gives " (0xa0 CKR_PIN_INCORRECT)".
    char code[64];
    std::snprintf(code, sizeof code, " (0x%lx%s%s)", static_cast<unsigned long>(rv), *ReturnValueName(rv) ? " " : "",
                  ReturnValueName(rv));
    t_lastError = what + code;
    return 1;
}

// For failures that have no PKCS#11 return value. Both forms return 1, so that SignChallenge can
// pass the result straight on as its own.
int Fail(const std::string& what) {
    t_lastError = what;
    return 1;
}

// Turns either form of Fail into the false that the methods of CCryptoki return, so the last error
// is set in the same statement that leaves the method.
template <class... A>
bool Refused(const A&... why) {
    Fail(why...);
    return false;
}

// Each group of three bytes becomes four digits, and a short last group is filled with '='. A
// signature of 256 bytes (a 2048-bit key) gives 86 groups, hence 344 characters ending in "==".
std::string Base64(const std::vector<unsigned char>& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The group as one 24-bit number, with zero bits for absent bytes. The single byte 0x4D
        // gives 0x4D0000, whose upper two digits are 19 and 16: "TQ==".
        const unsigned long n = static_cast<unsigned long>(bytes[i]) << 16 |
                                (i + 1 < bytes.size() ? static_cast<unsigned long>(bytes[i + 1]) << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The PIN: asked for once, wiped when it goes.
class CPin {
public:
    // Not copyable, so that no second copy of the PIN is left behind when this one is wiped.
    CPin() = default;
    CPin(const CPin&) = delete;
    CPin& operator=(const CPin&) = delete;
    // explicit_bzero, because a plain memset on an object about to die may be optimised away.
    ~CPin() { ::explicit_bzero(m_pin, sizeof m_pin); }
    bool Ask(PFNCardPinPrompt prompt, void* context) {
        const bool given = prompt(context, m_pin, static_cast<int>(sizeof m_pin)) != 0;
        // Whatever the prompt wrote, the last byte ends the text, so that strlen in Length stays
        // within the buffer. A PIN can thus have 255 bytes at most.
        m_pin[sizeof m_pin - 1] = '\0';
        return given;
    }
    CK_UTF8CHAR_PTR Text() { return reinterpret_cast<CK_UTF8CHAR_PTR>(m_pin); }
    CK_ULONG Length() const { return std::strlen(m_pin); }

private:
    char m_pin[256] = {};
};

// One use of the PKCS#11 module: loaded and initialised, and let go again.
class CCryptoki {
public:
    CCryptoki() = default;
    CCryptoki(const CCryptoki&) = delete;
    CCryptoki& operator=(const CCryptoki&) = delete;
    // Undoes just the steps that were reached, in reverse order, so an object whose Open or
    // OpenSession failed halfway can be dropped as it is. The module goes last, since m_functions
    // points into it.
    ~CCryptoki() {
        if (m_session != CK_INVALID_HANDLE) {
            if (m_loggedOn) m_functions->C_Logout(m_session);
            m_functions->C_CloseSession(m_session);
        }
        if (m_initialized) m_functions->C_Finalize(nullptr);
        if (m_module) NPlat::FreeLibrary(m_module);
    }

    // Loads the module; false with the thread's last error set.
    bool Open(const std::string& path) {
        const CString file = CString::FromUtf8(path);
        // Loading runs the module's code: only an absolute path to a file
        // that nobody but its owner (root or this user) can change.
        if (path.empty() || path[0] != '/' || !NPlat::IsSafeToLoad(file))
            return Refused("the PKCS#11 module " + path +
                           " is refused: it is no absolute path to a file that only its owner can change");
        m_module = NPlat::LoadLibrary(file);
        if (!m_module)
            return Refused("the PKCS#11 module " + path + " cannot be loaded: " + NPlat::LastLoadError().ToUtf8());
        const auto getList =
            reinterpret_cast<CK_C_GetFunctionList>(NPlat::GetProcAddress(m_module, "C_GetFunctionList"));
        if (!getList) return Refused("the library " + path + " is no PKCS#11 module");
        CK_RV rv = getList(&m_functions);
        if (rv != CKR_OK || !m_functions) return Refused("C_GetFunctionList failed", rv);
        // Null arguments tell the module that it will not be entered from several threads at once;
        // for the calls made here, g_lock in SignChallenge sees to that.
        rv = m_functions->C_Initialize(nullptr);
        // Another user of the module in this process initialised it: it finalises it too.
        if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return Refused("C_Initialize failed", rv);
        // Stays false for a signing started from within the PIN prompt: the outer signing has
        // initialised the module and still needs it after the inner one ends.
        m_initialized = rv == CKR_OK;
        return true;
    }

    // Opens a session with the first slot that holds an initialised token.
    bool OpenSession() {
        // The first call asks for the number of slots with a token present, the second fills the
        // list. The count may have shrunk in between, hence the resize.
        CK_ULONG count = 0;
        CK_RV rv = m_functions->C_GetSlotList(CK_TRUE, nullptr, &count);
        if (rv != CKR_OK) return Refused("C_GetSlotList failed", rv);
        std::vector<CK_SLOT_ID> slots(count);
        rv = m_functions->C_GetSlotList(CK_TRUE, slots.data(), &count);
        if (rv != CKR_OK) return Refused("C_GetSlotList failed", rv);
        slots.resize(count);
        for (CK_SLOT_ID slot : slots) {
            CK_TOKEN_INFO token{};
            // A token that gives no information or is not initialised is passed over, whereas a
            // failure to open a session on a usable one ends the search.
            if (m_functions->C_GetTokenInfo(slot, &token) != CKR_OK || !(token.flags & CKF_TOKEN_INITIALIZED)) continue;
            // PKCS#11 demands CKF_SERIAL_SESSION. Without CKF_RW_SESSION the session is read-only,
            // which is enough for signing.
            rv = m_functions->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &m_session);
            if (rv != CKR_OK) return Refused("C_OpenSession failed", rv);
            return true;
        }
        return Refused("no smart card is present");
    }

    bool LogOn(CPin& pin) {
        // The log-on holds for all sessions this process has with the token, so it may already
        // exist. Such a log-on is used but not ended: m_loggedOn is set only when this call made
        // it, and only then does the destructor log off.
        const CK_RV rv = m_functions->C_Login(m_session, CKU_USER, pin.Text(), pin.Length());
        if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) return Refused("the card refused the log-on", rv);
        m_loggedOn = rv == CKR_OK;
        return true;
    }

    // Needs the session from OpenSession, and LogOn before it, as private keys are normally
    // visible only after the log-on.
    bool Sign(const std::string& data, std::vector<unsigned char>* signature) {
        CK_OBJECT_CLASS keyClass = CKO_PRIVATE_KEY;
        CK_KEY_TYPE keyType = CKK_RSA;
        CK_BBOOL canSign = CK_TRUE;
        // A key must match all three attributes. The search asks for one object only, so the first
        // match in the token's order signs.
        CK_ATTRIBUTE wanted[] = {{CKA_CLASS, &keyClass, sizeof keyClass},
                                 {CKA_KEY_TYPE, &keyType, sizeof keyType},
                                 {CKA_SIGN, &canSign, sizeof canSign}};
        CK_RV rv = m_functions->C_FindObjectsInit(m_session, wanted, 3);
        if (rv != CKR_OK) return Refused("C_FindObjectsInit failed", rv);
        CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
        CK_ULONG found = 0;
        rv = m_functions->C_FindObjects(m_session, &key, 1, &found);
        // Ends the search before its result is looked at, so that a failed search is closed too.
        m_functions->C_FindObjectsFinal(m_session);
        if (rv != CKR_OK) return Refused("C_FindObjects failed", rv);
        if (found == 0) return Refused("the card holds no RSA key that signs");
        // This mechanism hashes the data itself, so the challenge goes in as it is and not as a
        // digest.
        CK_MECHANISM mechanism = {CKM_SHA256_RSA_PKCS, nullptr, 0};
        rv = m_functions->C_SignInit(m_session, &mechanism, key);
        if (rv != CKR_OK) return Refused("C_SignInit failed", rv);
        std::vector<unsigned char> bytes(data.begin(), data.end());
        CK_ULONG length = 0;
        // With a null buffer C_Sign reports only the length needed and leaves the signing
        // operation open for the second call. That length may be an upper bound, which is why the
        // signature is cut to the true length afterwards.
        rv = m_functions->C_Sign(m_session, bytes.data(), bytes.size(), nullptr, &length);
        if (rv != CKR_OK) return Refused("C_Sign failed", rv);
        signature->resize(length);
        rv = m_functions->C_Sign(m_session, bytes.data(), bytes.size(), signature->data(), &length);
        if (rv != CKR_OK) return Refused("C_Sign failed", rv);
        signature->resize(length);
        return true;
    }

private:
    HINSTANCE m_module = nullptr;
    CK_FUNCTION_LIST_PTR m_functions = nullptr;
    bool m_initialized = false;
    CK_SESSION_HANDLE m_session = CK_INVALID_HANDLE;
    bool m_loggedOn = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int ConfigureSigning(const char* pkcs11Module,
                                                                       PFNCardPinPrompt prompt, void* context) {
    std::lock_guard lock(g_lock);
    g_module = pkcs11Module ? pkcs11Module : "";
    g_prompt = prompt;
    g_context = context;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int SignChallenge(const char* challenge, char* signedChallenge,
                                                                    int* length) {
    // Set first, so that the length reads 0 after every failure.
    if (length) *length = 0;
    if (!challenge || !signedChallenge) return Fail("no challenge or no buffer");
    // One signing at a time: the module is initialised once per signing.
    std::lock_guard lock(g_lock);
    if (g_module.empty()) return Fail("no PKCS#11 module is configured");
    if (!g_prompt) return Fail("no PIN prompt is configured");
    // Made after the lock is taken, hence destroyed before it is released: the module is finalised
    // and unloaded while other threads still wait.
    CCryptoki cryptoki;
    if (!cryptoki.Open(g_module) || !cryptoki.OpenSession()) return 1;
    {
        // The inner block ends the PIN's life right after the log-on, so it is wiped before the
        // signing starts.
        CPin pin;
        if (!pin.Ask(g_prompt, g_context)) return Fail("no PIN was given");
        if (!cryptoki.LogOn(pin)) return 1;
    }
    std::vector<unsigned char> signature;
    if (!cryptoki.Sign(challenge, &signature)) return 1;
    const std::string text = Base64(signature);
    // An equal size is refused as well, since the NUL needs a place: at most 30239 characters fit.
    if (text.size() >= static_cast<std::size_t>(NCardSign::kSignedChallengeSize))
        return Fail("the signature does not fit the buffer");
    std::memcpy(signedChallenge, text.c_str(), text.size() + 1);
    if (length) *length = static_cast<int>(text.size());
    t_lastError.clear();
    return 0;
}

// The pointer stays good until the same thread fails or signs again, as either changes the text.
// It is empty after a successful signing.
extern "C" __attribute__((visibility("default"))) const char* LastErrorString() { return t_lastError.c_str(); }
