// The challenge-signing library's interface: the smart-card access
// controller loads the library (libLvPlatformCardSign.so, or another one
// its settings name) at run time and has it sign the security service's
// challenge with the key of the inserted card. Texts are 8-bit and
// NUL-terminated; every buffer belongs to the caller.
#pragma once

namespace NCardSign {

// The module's file name, beside the access-control library.
constexpr const wchar_t* kModuleFileName = L"libLvPlatformCardSign.so";
// The characters of the buffer that receives a signed challenge.
constexpr int kSignedChallengeSize = 30240;

} // namespace NCardSign

extern "C" {
// Asks the user for the card's PIN: writes it, NUL-terminated, into pin
// (size bytes with the NUL); nonzero when the user gave one.
typedef int (*PFNCardPinPrompt)(void* context, char* pin, int size);
// Signs the challenge text (its bytes, SHA-256 with RSA PKCS #1 v1.5) with
// the card's private key and writes the signature in base64 into
// signedChallenge (kSignedChallengeSize characters); 0 on success. The
// PIN is asked for at every call and forgotten before it returns. The
// integer receives the length written; callers need not read it.
typedef int (*PFNSignChallenge)(const char* challenge, char* signedChallenge, int* length);
// What the last failure of the calling thread was; never null.
typedef const char* (*PFNLastErrorString)();
// Names the PKCS#11 module that reaches the card (an absolute path) and
// the prompt for its PIN (context is handed back to it); 0 on success.
// Null for both forgets them.
typedef int (*PFNConfigureSigning)(const char* pkcs11Module, PFNCardPinPrompt prompt, void* context);
}
