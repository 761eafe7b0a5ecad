/*
 * Maps errno values to the framework's causes and causes to English messages. ThrowOsError does
 * the first step and throws; the catcher later gets the text through GetErrorMessage, which fills
 * the buffer by way of CopyMessage. A message cut to fit still counts as success.
 */
#include "platform/exception.h"

#include "platform/lasterror.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>

namespace {

bool CopyMessage(const CString& text, wchar_t* buffer, UINT maxChars) {
    if (!buffer || maxChars == 0) return false;
    // Zero was refused above, as maxChars - 1 would wrap. With maxChars 5, "Invalid argument."
    // becomes "Inva" and a NUL.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), maxChars - 1);
    std::wmemcpy(buffer, text.GetString(), n);
    buffer[n] = L'\0';
    return true;
}

} // namespace

// The base class has no text of its own: it empties the buffer and reports false.
bool CException::GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT*) const {
    if (buffer && maxChars) buffer[0] = L'\0';
    return false;
}

// Several errno values share a cause, so the exact one is kept in m_lOsError. EROFS, for example,
// becomes accessDenied, and a value not listed becomes genericException.
int CFileException::OsErrorToCause(LONG osError) {
    switch (osError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case EIO: return hardIO;
    case ESPIPE:
    case EINVAL: return badSeek;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, const CString& fileName) {
    throw new CFileException(OsErrorToCause(osError), osError, fileName);
}

bool CFileException::GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT*) const {
    // Indexed by the cause, so the order must match ECause entry for entry: badSeek is 9 and finds
    // the seeking text. A new cause needs its line at the same place.
    static const wchar_t* const kCause[] = {L"No error occurred",
                                            L"An unknown error occurred while accessing",
                                            L"The file could not be located:",
                                            L"The path is invalid:",
                                            L"Too many files are open to open",
                                            L"Access was denied to",
                                            L"An invalid file handle was used with",
                                            L"The current directory cannot be removed:",
                                            L"The directory is full:",
                                            L"An error occurred while seeking in",
                                            L"A hardware I/O error occurred on",
                                            L"A sharing violation occurred on",
                                            L"A locking violation occurred on",
                                            L"The disk is full while accessing",
                                            L"An attempt was made to access beyond the end of"};
    // m_cause is a public int and may hold any number; 99 would index past the table and is taken
    // as genericException.
    const int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
    CString text = kCause[cause];
    // fileNotFound with a.txt gives "The file could not be located: a.txt.", while none keeps its
    // bare sentence.
    if (cause != none) text += L" " + (m_strFileName.IsEmpty() ? CString(L"an unnamed file") : m_strFileName) + L".";
    return CopyMessage(text, buffer, maxChars);
}

bool CInvalidArgException::GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT*) const {
    return CopyMessage(L"Invalid argument.", buffer, maxChars);
}

void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
