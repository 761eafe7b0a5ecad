// The registry: a tree of keys holding typed values, in the shape of the
// Windows registry calls. Each layer is an SQLite file (the machine-wide
// layer under the data root, the per-user layer in the user's configuration
// folder), so that several processes read and write it safely. Key and
// value names compare case-insensitively and keep their first spelling.
//
// Results are 0 or an errno value, which the calls also leave as the
// thread's last error, so that its OS text tells the caller why ("Permission
// denied" for a layer the user may not write, "No such file or directory"
// for a missing key or value).
//
// Text values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) cross this interface as
// UTF-16LE bytes with their terminators, as the Windows calls hand them out.
// A process must not fork while it holds open keys or transactions.
//
// A layer file that is replaced while the process runs (removed, or a copy
// moved over it) is another store: keys opened before answer ENOENT, as keys
// deleted by another process do, and new opens reach the new file.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <cstdint>
#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
struct HREGTXN__;
using HREGTXN = HREGTXN__*; // a transaction (below)
using REGSAM = DWORD;

// The predefined root keys; they are never duplicated and never closed.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))
#define HKEY_PERFORMANCE_DATA (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000004u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000005u)))

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights of a key handle.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Dispositions of RegCreateKeyEx.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The results the callers tell apart (errno values).
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2; // ENOENT: no such key or value
inline constexpr LONG ERROR_INVALID_HANDLE = 9; // EBADF
inline constexpr LONG ERROR_ACCESS_DENIED = 13; // EACCES: the layer or handle does not allow it
inline constexpr LONG ERROR_INVALID_PARAMETER = 22; // EINVAL: a malformed path
inline constexpr LONG ERROR_KEY_HAS_CHILDREN = 39; // ENOTEMPTY
inline constexpr LONG ERROR_NO_MORE_ITEMS = 61; // ENODATA
inline constexpr LONG ERROR_MORE_DATA = 75; // EOVERFLOW: the buffer is too small

namespace NPlat {

bool IsPredefinedKey(HKEY key);
// Opens the machine's and the user's layer files where they exist, as the
// first key read in each would; they stay open for the process's keys. A
// save spanning both that a killed process left half-way is finished.
void OpenRegistryFiles();
// A layer file that was found damaged when it was opened: renamed to
// keptAs (platform/damagedfile.h), a fresh layer in its place.
struct SSetAsideLayer {
    CString file;
    CString keptAs;
};
// The layers set aside since the last call, after opening both layers (so
// that a damaged one is found now); each is told once.
std::vector<SSetAsideLayer> TakeSetAsideLayers();

// A sub-key path may hold several levels separated by "\"; an empty path
// gives a new handle on the same key (the predefined root itself for a root).
LONG RegOpenKeyEx(HKEY parent, const wchar_t* subKey, REGSAM access, HKEY* result);
// Opens the key, creating the missing levels; the layer's file is created
// with the first key.
LONG RegCreateKeyEx(HKEY parent, const wchar_t* subKey, REGSAM access, HKEY* result, DWORD* disposition = nullptr);
// A second handle on the same key, with the access given (0: the same access).
LONG RegDuplicateKey(HKEY key, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);

// With data null only the type and size are returned; a buffer that is too
// small gives ERROR_MORE_DATA with the size needed in *byteCount.
LONG RegQueryValueEx(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* byteCount);
LONG RegSetValueEx(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD byteCount);
LONG RegDeleteValue(HKEY key, const wchar_t* name);
// Deletes a key that has no sub-keys, with its values.
LONG RegDeleteKey(HKEY key, const wchar_t* subKey);
// Deletes a key with all its sub-keys and values.
LONG RegDeleteTree(HKEY parent, const wchar_t* subKey);

// Sub-key names in case-insensitive order; value names in the order they
// were first written. Each list is one consistent snapshot.
LONG RegEnumKeys(HKEY key, std::vector<CString>* names);
LONG RegEnumValues(HKEY key, std::vector<CString>* names);

// The file that holds a root's layer (for tools and tests).
CString RegFileOfRoot(HKEY root);

// A transaction over a key and its subtree, held by the thread that begins
// it: until it ends, every call of that thread on the key's layer file runs
// inside it (also through other handles, and outside the subtree: the thread
// cannot wait for itself), and nothing of it is seen by other threads or
// processes. Its commit makes all of it visible and durable at once, or, on
// an error, none of it. The layer's writers wait for it meanwhile (up to the
// busy time-out, after which they fail with EBUSY); readers see the state
// before it. One transaction covers one layer file; a save that changes the
// machine layer and a user's layer together pairs two of them (below).
//
// A transaction begun by the same thread on the same layer while one is open
// nests in it: its commit hands its changes to the outer one, its rollback
// undoes only its own. Transactions end in the reverse order of their
// beginnings, on their own thread (EINVAL otherwise); one left open when its
// thread ends is rolled back.
// The key must exist and be open for setting values (EACCES otherwise);
// waiting for another writer may end in EBUSY.
LONG RegBeginTransaction(HKEY key, HREGTXN* txn);
// A read transaction over a key's layer, held by the thread that begins it,
// for a run of many reads (a saved layout read value by value): until it
// ends, that thread's reads of the layer see the one state of it that its
// first read found, and none of them is a transaction of its own. It takes
// no lock from writers: other threads and processes write meanwhile, and its
// thread sees their changes once it has ended. A change its thread makes
// meanwhile is made as without it, and from then on its reads see that
// change. Begun inside another transaction of the thread on the layer it
// holds nothing and the outer one rules. It ends by RegCommitTransaction or
// RegRollbackTransaction alike, in the order the transactions above end in.
LONG RegBeginReadTransaction(HKEY key, HREGTXN* txn);
// Ends the transaction either way: 0 when its changes are stored, else the
// error, with none of them stored.
LONG RegCommitTransaction(HREGTXN txn);
// Ends the transaction, undoing its changes.
LONG RegRollbackTransaction(HREGTXN txn);

// Pairs two outermost transactions of this thread on the two layer files,
// just begun (changes are recorded from now on), for a save that is stored
// in both or in neither: RegCommitTransactionPair commits them as one. The
// user layer's file commits first and carries a redo record of the machine
// layer's change, so that a process killed between the two commits leaves a
// save that the next opening of the user's file (OpenRegistryFiles) or the
// next pair finishes in the machine's. Readers of the machine layer
// meanwhile see it as before the save. A save of a killed process found
// unfinished is finished inside this pair. Either is rolled back on its own
// as usual.
LONG RegPairTransactions(HREGTXN first, HREGTXN second);
// Commits a pair: 0 when the save is stored (in both files, or in the first
// with its redo record when the second's commit fails), else the error with
// neither changed. Both transactions end either way.
LONG RegCommitTransactionPair(HREGTXN first, HREGTXN second);

} // namespace NPlat
