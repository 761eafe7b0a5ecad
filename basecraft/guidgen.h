// CGUidGenerator: creates new UIDs under the system's root, and the
// application ids and data-type numbers that callers pass to it. A UID reads
// root, application id, data type, process number, thread number, serial
// number and a 17-digit UTC time stamp, at most 64 characters.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

class CCriticalSection;

// Application ids (the first argument of CGUID::InitGenerator).
inline constexpr wchar_t OSTREL_UID_APPL_LUMIVUE[] = L"100";
inline constexpr wchar_t OSTREL_UID_APPL_DATABASE[] = L"200";
inline constexpr wchar_t OSTREL_UID_APPL_CONNECTION[] = L"300";
inline constexpr wchar_t OSTREL_UID_APPL_PRINT[] = L"400";
inline constexpr wchar_t OSTREL_UID_APPL_DICOM[] = L"500";
inline constexpr wchar_t OSTREL_UID_APPL_CONVERTER[] = L"600";
inline constexpr wchar_t OSTREL_UID_APPL_WEB[] = L"700";
inline constexpr wchar_t OSTREL_UID_APPL_ARCHIVE[] = L"800";

// Data types: what kind of object a new UID names (CGUID::GenerateUID).
// 8 and 9 are not assigned.
inline constexpr wchar_t OSTREL_UID_DATA_PATIENT[] = L"1";
inline constexpr wchar_t OSTREL_UID_DATA_STUDY[] = L"2";
inline constexpr wchar_t OSTREL_UID_DATA_SERIES[] = L"3";
inline constexpr wchar_t OSTREL_UID_DATA_IMAGES[] = L"4";
inline constexpr wchar_t OSTREL_UID_DATA_FRAME_OF_REF[] = L"5";
inline constexpr wchar_t OSTREL_UID_DATA_SOP_CLASS[] = L"6";
inline constexpr wchar_t OSTREL_UID_DATA_ANNOTS[] = L"7";
inline constexpr wchar_t OSTREL_UID_DATA_FILE[] = L"10";
inline constexpr wchar_t OSTREL_UID_DATA_PRINTER[] = L"11";
inline constexpr wchar_t OSTREL_UID_DATA_JOB[] = L"12";
inline constexpr wchar_t OSTREL_UID_DATA_BFS[] = L"13";
inline constexpr wchar_t OSTREL_UID_DATA_BFB[] = L"14";
inline constexpr wchar_t OSTREL_UID_DATA_FILE_SET[] = L"15";
inline constexpr wchar_t OSTREL_UID_DATA_WORKLIST[] = L"16";
inline constexpr wchar_t OSTREL_UID_DATA_RECORD[] = L"17";
inline constexpr wchar_t OSTREL_UID_DATA_GENERIC[] = L"18";
inline constexpr wchar_t OSTREL_UID_DATA_DESTINATION[] = L"19";
inline constexpr wchar_t OSTREL_UID_DATA_MPPS[] = L"20";
inline constexpr wchar_t OSTREL_UID_DATA_PRESSTATE[] = L"21";
inline constexpr wchar_t OSTREL_UID_DATA_STRUCTREPORT[] = L"22";
inline constexpr wchar_t OSTREL_UID_DATA_DICOMDIR[] = L"23";
inline constexpr wchar_t OSTREL_UID_DATA_BLOCKID[] = L"24";
inline constexpr wchar_t OSTREL_UID_DATA_KEYNOTE[] = L"25";

class CGUidGenerator {
public:
    // The process's generator, created on first use.
    static CGUidGenerator* Instance();

    // A generator of its own, not initialised; the process uses Instance().
    CGUidGenerator();
    CGUidGenerator(const CGUidGenerator&) = delete;
    CGUidGenerator& operator=(const CGUidGenerator&) = delete;

    // Once per generator: later calls return true and change nothing. The
    // application id and the serial number must be numbers without a
    // leading zero.
    bool Init(CString applicationId, CString serialNumber);
    // False, with an empty result and a log line, before Init, for a bad
    // data type or when the UID would pass 64 characters.
    bool CreateUid(CGUID* uid, CString dataType);
    CGUID CreateUID(CString dataType);
    // Root, application id and serial number.
    CGUID GetDeviceUid() const;

    // A string of digits, not empty, not starting with 0.
    static bool IsValidNumber(const CString& text);

private:
    CString m_applicationId;
    CString m_serialNumber;
    DWORD m_processNumber = 0;
    bool m_initialised = false;

    static std::unique_ptr<CGUidGenerator> s_qtype;
    static CCriticalSection s_sect;
};
