// The smart-card access controller's use of the middleware: the ticket
// library, bound once per process, and the signing library, held while the
// controller lives, with the card's PIN asked for by our own dialog.
#include "archlink/settings/pacsregkey.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "gatekeep/dlgcardpin.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/smartcard/ticketapi.h"
#include "gatekeep/spineaccesscontroller.h"
#include "platform/cruntime.h"
#include "platform/module.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Atomic because RetrieveToken loads it on whatever thread polls the card, while
// InitiateIdentityAgentApi stores it. All controllers of the process share the value.
std::atomic<std::uint32_t> CSpineAccessController::s_ticketInstance{0};

namespace {

void LogError(const wchar_t* text) { NGEventLog::LogIf(NGEventLog::Error, -1, NGEventLog::CMessage(text)); }

// An anchor in this library, to find its folder.
void SigningAnchor() {}

// The libraries, each by the absolute path its "PACS" value names. The
// signing library is by default our own beside this library; the ticket
// library and the PKCS#11 module have none.
CString TicketLibraryPath() { return CPacsRegKey().GetSetting(L"SpineTicketLibrary", CString()); }

// The default is built from the folder of the binary that contains SigningAnchor, not from the
// working directory: for a binary /opt/app/lib.so it is kModuleFileName in /opt/app.
CString SigningLibraryPath() {
    const CString self = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&SigningAnchor));
    return CPacsRegKey().GetSetting(L"SpineSigningLibrary",
                                    NGFileUtils::GetParent(self) + L"/" + NCardSign::kModuleFileName);
}

CString Pkcs11ModulePath() { return CPacsRegKey().GetSetting(L"SpinePkcs11Module", CString()); }

} // namespace

// Lets a library held from an earlier call go first, so that its handle is not lost. The two
// bindings are independent: without the signing library the ticket library is still initialised,
// and tokens can be read.
void CSpineAccessController::InitiateIdentityAgentApi() {
    TerminateIdentityAgentApi();
    const CString signing = SigningLibraryPath();
    // Loading runs the library's code: only an absolute path to a file that
    // nobody but its owner (root or this user) can change.
    if (!signing.IsEmpty() && signing[0] == L'/' && NPlat::IsSafeToLoad(signing))
        m_signingLibrary = NPlat::LoadLibrary(signing);
    // Null here stands for an empty or relative path, a refused file and a failed load alike. A
    // loaded library may still lack an entry point, so RetrieveChallenge tests the function
    // pointers as well.
    if (m_signingLibrary) {
        m_signChallenge = reinterpret_cast<PFNSignChallenge>(NPlat::GetProcAddress(m_signingLibrary, "SignChallenge"));
        m_lastErrorString =
            reinterpret_cast<PFNLastErrorString>(NPlat::GetProcAddress(m_signingLibrary, "LastErrorString"));
        // Ours asks for the PIN through the prompt it is given.
        if (const auto configure =
                reinterpret_cast<PFNConfigureSigning>(NPlat::GetProcAddress(m_signingLibrary, "ConfigureSigning")))
            configure(Pkcs11ModulePath().ToUtf8().c_str(), &CSpineAccessController::PromptForPin, this);
    } else {
        LogError(L"Error loading the Client Authentication Component API.");
    }
    if (s_ticketInstance.load() != 0) return;
    CTicketApi& tickets = CTicketApi::Process();
    const std::uint32_t instance = tickets.Initialize(TicketLibraryPath());
    s_ticketInstance.store(instance);
    // An instance of 0 lets the next controller try again. A non-zero one that reports an error is
    // logged but kept, so later reads go through it and it is not initialised twice.
    if (instance == 0 || tickets.GetLastError(instance) != 0) LogError(L"Error initiating the Identity Agent API.");
}

void CSpineAccessController::TerminateIdentityAgentApi() {
    if (m_signingLibrary) {
        // The prompt and its context, this controller, are withdrawn while the library is still
        // loaded; after FreeLibrary the function could no longer be called.
        if (const auto configure =
                reinterpret_cast<PFNConfigureSigning>(NPlat::GetProcAddress(m_signingLibrary, "ConfigureSigning")))
            configure(nullptr, nullptr, nullptr);
        NPlat::FreeLibrary(m_signingLibrary);
    }
    m_signingLibrary = nullptr;
    m_signChallenge = nullptr;
    m_lastErrorString = nullptr;
}

// Tells a card without a token, which lets the session fall back to a signed challenge, from a
// failed read, which does not. The token is handed out even when the answer is TokenChanged.
ECredentialRetrievalResult CSpineAccessController::RetrieveToken(bool withoutAuthentication, CString* token) {
    const std::uint32_t instance = s_ticketInstance.load();
    if (instance == 0) return CredentialRetrievalFailed;
    CTicketApi& tickets = CTicketApi::Process();
    std::vector<char> buffer(CTicketApi::kTicketSize, '\0');
    std::uint32_t length = 0;
    const std::uint32_t answer =
        withoutAuthentication ? tickets.GetTicketBufNoAuth(instance, buffer.data(), CTicketApi::kTicketSize, &length)
                              : tickets.GetTicketBuf(instance, buffer.data(), CTicketApi::kTicketSize, &length);
    if (answer == CTicketApi::kNoToken) return TokenUnavailable;
    if (answer != 0) {
        char description[CTicketApi::kDescriptionSize] = {};
        std::uint32_t described = 0;
        tickets.GetErrorDescription(instance, tickets.GetLastError(instance), description, CTicketApi::kDescriptionSize,
                                    &described);
        description[CTicketApi::kDescriptionSize - 1] = '\0';
        NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
            return NGEventLog::CMessage(L"Error in communication with Identity Agent (IA). IA returned %1 (%2)")
                   << description << L"Has smart card been removed?";
        });
        return CredentialRetrievalFailed;
    }
    // The text ends at the first null byte or, failing that, at the end of the buffer; the
    // reported length is not used.
    const CString read = CString::FromUtf8(std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size())));
    if (token) *token = read;
    std::lock_guard lock(m_tokenLock);
    // The remembered token is not replaced by a different one. After A, a read of B gives
    // TokenChanged, and so does each further read of B, while A gives TokenRetrieved again.
    if (!m_rememberedToken.IsEmpty() && m_rememberedToken != read) return TokenChanged;
    m_rememberedToken = read;
    return TokenRetrieved;
}

ECredentialRetrievalResult CSpineAccessController::RetrieveChallenge(CString* signedChallenge) {
    if (!m_signingLibrary || !m_signChallenge || !m_lastErrorString) return ChallengeUnavailable;
    const std::string challenge = m_securityService->RequestChallenge().ToUtf8();
    // Room for the challenge and its null, but at least 1024 bytes: 10 characters get 1024, 2000
    // get 2001.
    std::vector<char> text(std::max<std::size_t>(1024, challenge.size() + 1), '\0');
    std::memcpy(text.data(), challenge.c_str(), challenge.size() + 1);
    std::vector<char> signature(NCardSign::kSignedChallengeSize, '\0');
    int written = 0;
    if (m_signChallenge(text.data(), signature.data(), &written) != 0) {
        const char* why = m_lastErrorString();
        NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
            return NGEventLog::CMessage(L"Error in communication with Client Authentication Component (CAC). CAC "
                                        L"returned %1")
                   << (why ? why : "");
        });
        return ChallengeUnavailable;
    }
    // Guarantees an end for the conversion below, which reads up to the first null byte.
    signature.back() = '\0';
    if (signedChallenge) *signedChallenge = CString::FromUtf8(signature.data());
    return ChallengeSigned;
}

// Returns 1 with the PIN in the caller's buffer, 0 when the user cancels or the PIN does not fit.
// A PIN too long is refused, not cut: with a size of 16, 15 characters and the null fit, 16 do
// not.
int CSpineAccessController::PromptForPin(void*, char* pin, int size) {
    CDlgCardPin dialog(nullptr);
    if (dialog.DoModal() != IDOK) return 0;
    std::string typed = dialog.TakePin();
    const bool fits = size > 0 && typed.size() < static_cast<std::size_t>(size);
    if (fits) std::memcpy(pin, typed.c_str(), typed.size() + 1);
    // Clears the local copy on both outcomes, before the string gives its memory back.
    NPlat::WipeMemory(typed.data(), typed.size());
    return fits ? 1 : 0;
}
