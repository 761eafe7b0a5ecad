/*
 * Writes and checks a mark, held in an extended attribute, that ties a file's length and XXH3 hash
 * to a short note. MarkWhole takes the hash gathered during the writes, or reads the file back
 * through HashOf, and stores the text MarkText builds. WholeNote parses that text and hands out
 * the note only when length and hash still fit the file. Both hash sources are used alike, so
 * CFile::WrittenHash must give the same 64-bit XXH3 value as HashOf.
 */
#include "platform/filemark.h"

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/ospath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

namespace NPlat {

namespace {

constexpr char kMark[] = "user.lumivue.whole";
// "<length> <hash> <note>": the note (a UID) is short.
constexpr std::size_t kMarkMax = 256;

// A test's stand-in for a file system without user extended attributes.
bool MarksRefused() {
    // Read once and kept for the life of the process: a later change of the environment has no
    // effect.
    static const bool refused = std::getenv("LV_TEST_NO_FILE_MARKS") != nullptr;
    return refused;
}

// The hash of the file's first length bytes; none when they cannot all be read.
std::optional<XXH64_hash_t> HashOf(int fd, off_t length) {
    XXH3_state_t* state = XXH3_createState();
    if (!state) return std::nullopt;
    XXH3_64bits_reset(state);
    std::vector<char> buffer(1 << 18);
    off_t at = 0;
    while (at < length) {
        // pread leaves the descriptor's position alone, so marking a file does not disturb its
        // writer; the descriptor must be open for reading, though.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        XXH3_64bits_update(state, buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
    const XXH64_hash_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (at != length) return std::nullopt;
    return hash;
}

std::string MarkText(off_t length, XXH64_hash_t hash, const std::string& note) {
    // The longest head is 20 characters of length, 16 hex digits, two spaces and the final zero,
    // 39 bytes in all. Length 1024 and hash 0xab give "1024 00000000000000ab " before the note.
    char head[48];
    std::snprintf(head, sizeof head, "%lld %016llx ", static_cast<long long>(length),
                  static_cast<unsigned long long>(hash));
    return head + note;
}

bool IsUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

} // namespace

EFileMark MarkWhole(const CFile& file, const std::string& note) {
    if (MarksRefused()) {
        errno = ENOTSUP;
        return EFileMark::unsupported;
    }
    const int fd = file.Handle();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return EFileMark::failed;
    // The hash taken as the bytes were written where there is one; else they are read back.
    std::optional<XXH64_hash_t> hash = file.WrittenHash(static_cast<ULONGLONG>(st.st_size));
    if (!hash) hash = HashOf(fd, st.st_size);
    if (!hash) {
        // A file that ends early sets no errno, so one is given here for the caller.
        errno = EIO;
        return EFileMark::failed;
    }
    const std::string text = MarkText(st.st_size, *hash, note);
    // WholeNote reads into a buffer of this size; a longer mark could be set but never read back.
    if (text.size() > kMarkMax) {
        errno = EINVAL;
        return EFileMark::failed;
    }
    if (::fsetxattr(fd, kMark, text.data(), text.size(), 0) == 0) return EFileMark::marked;
    return IsUnsupported(errno) ? EFileMark::unsupported : EFileMark::failed;
}

std::optional<std::string> WholeNote(const CString& path) {
    const int fd = ::open(OsPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> note;
    char text[kMarkMax + 1];
    const ssize_t size = ::fgetxattr(fd, kMark, text, kMarkMax);
    struct stat st {};
    if (size > 0 && ::fstat(fd, &st) == 0) {
        text[size] = '\0';
        long long length = -1;
        unsigned long long hash = 0;
        int end = 0;
        // %n is not counted in sscanf's result, so 2 means length and hash were read, and end > 0
        // that the scan got as far as the note. The cheap length check comes before the hash,
        // which reads the whole file.
        if (std::sscanf(text, "%lld %16llx %n", &length, &hash, &end) == 2 && end > 0 && length == st.st_size) {
            const std::optional<XXH64_hash_t> actual = HashOf(fd, st.st_size);
            // With an empty note, end equals size and the result is an empty string, which is
            // still distinct from none.
            if (actual && *actual == hash) note = std::string(text + end, static_cast<std::size_t>(size - end));
        }
    }
    ::close(fd);
    return note;
}

void Unmark(const CFile& file) {
    if (file.Handle() >= 0) ::fremovexattr(file.Handle(), kMark);
}

} // namespace NPlat
