/*
 * Seals blocks of bytes with AES-256-GCM under a 32-byte key kept in a file, one for the effective
 * user and one for the machine. The public functions choose a key place and hand it to Seal or
 * Unseal, which fetch the key through ReadKey on each call and wipe their copy after the cipher
 * has run. Only sealing may create a key, because a new one could not open a block that already
 * exists. ReadKey checks type, owner and mode of the folder and then of the file before it reads a
 * key.
 */
#include "platform/protect.h"

#include "platform/folders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {

namespace {

// Block: "LVP1", description length (2 bytes, big-endian), description,
// nonce (12), cipher text, tag (16). The header is authenticated too.
constexpr char kMagic[4] = {'L', 'V', 'P', '1'};
constexpr std::size_t kKey = 32, kNonce = 12, kTag = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Where a key lives and who may hold it.
struct SKeyPlace {
    std::string dir;
    std::string file;
    bool machine; // root's, readable by the group of the folder
};

SKeyPlace UserKey() {
    // With the effective uid in the name, processes that share a configuration folder under
    // different uids keep separate keys.
    const std::string dir = UserConfigDir().ToUtf8() + "/keys-" + std::to_string(::geteuid());
    return {dir, dir + "/data.key", false};
}

SKeyPlace MachineKey() {
    const std::string dir = DataRootDir().ToUtf8() + "/keys";
    return {dir, dir + "/machine.key", true};
}

// A user key is ours and nobody else's. The machine key is root's; its
// folder's group (the workstation's) may read it, nobody may change it but
// root, and others may not even look. Anything else is never used.
bool IsPrivate(const struct stat& st, bool dir, bool machine) {
    // The masks name the permission bits that must be off. 077 shuts out group and others; for the
    // machine, 027 accepts a folder of mode 0750 but not 0770, and 037 accepts a file of mode 0640
    // but not 0660.
    if (!(dir ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) return false;
    if (!machine) return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    return st.st_uid == 0 && (st.st_mode & (dir ? 027 : 037)) == 0;
}

bool ReadKey(const SKeyPlace& place, std::uint8_t key[kKey], bool create) {
    const std::string& dir = place.dir;
    // Only root makes the machine's key; others find it or fail.
    if (place.machine && ::geteuid() != 0) create = false;
    if (create) {
        // Makes the missing ancestors from the top: for /a/b/keys it tries /a, then /a/b. Results
        // are not looked at, since mkdir also fails for a folder that exists; the lstat below
        // tells whether the last one is there.
        for (auto slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
            ::mkdir(dir.substr(0, slash).c_str(), 0755);
        if (::mkdir(dir.c_str(), place.machine ? 0750 : 0700) == 0 && place.machine) {
            // The workstation's group is the group of the data root.
            struct stat parent {};
            if (::stat(dir.substr(0, dir.rfind('/')).c_str(), &parent) == 0)
                if (::chown(dir.c_str(), 0, parent.st_gid) != 0) return false;
        }
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link standing in for the folder fails the
    // directory test.
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!IsPrivate(st, true, place.machine)) {
        errno = EACCES;
        return false;
    }
    const gid_t group = st.st_gid;
    const std::string& path = place.file;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        std::uint8_t fresh[kKey];
        if (RAND_bytes(fresh, sizeof fresh) != 1) return false;
        // Written whole under a temporary name, then linked into place, so
        // that a racing process never reads half a key.
        const std::string tmp = path + "." + std::to_string(::getpid());
        const int w = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, place.machine ? 0640 : 0600);
        if (w < 0) return false;
        // The folder's group is set while the file still has its temporary name, so a reader never
        // finds the machine key under its final name with another group.
        bool written = !place.machine || ::fchown(w, 0, group) == 0;
        written = written && ::write(w, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(w) == 0;
        OPENSSL_cleanse(fresh, sizeof fresh);
        ::close(w);
        // link does not replace an existing file. EEXIST means that another process placed its key
        // first; that key stands, and the open below reads it in place of the one made here.
        const bool linked = written && (::link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST);
        ::unlink(tmp.c_str());
        if (!linked) return false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) return false;
    // Checking the open descriptor rather than the path ties the result to the very file that is
    // read next, even if the name is changed meanwhile.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !(IsPrivate(st, false, place.machine) && st.st_size == static_cast<off_t>(kKey))) {
        errno = EACCES;
        ok = false;
    }
    ok = ok && ::read(fd, key, kKey) == static_cast<ssize_t>(kKey);
    ::close(fd);
    return ok;
}

bool Seal(const SKeyPlace& place, const std::vector<std::uint8_t>& clear, const std::string& description,
          std::vector<std::uint8_t>& sealed);
bool Unseal(const SKeyPlace& place, const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear);

} // namespace

std::string ProtectKeyFile() { return UserKey().file; }
std::string MachineKeyFile() { return MachineKey().file; }

bool ProtectData(const std::vector<std::uint8_t>& clear, const std::string& description,
                 std::vector<std::uint8_t>& sealed) {
    return Seal(UserKey(), clear, description, sealed);
}

bool UnprotectData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear) {
    return Unseal(UserKey(), sealed, clear);
}

bool ProtectMachineData(const std::vector<std::uint8_t>& clear, const std::string& description,
                        std::vector<std::uint8_t>& sealed) {
    return Seal(MachineKey(), clear, description, sealed);
}

bool UnprotectMachineData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear) {
    return Unseal(MachineKey(), sealed, clear);
}

namespace {

bool Seal(const SKeyPlace& place, const std::vector<std::uint8_t>& clear, const std::string& description,
          std::vector<std::uint8_t>& sealed) {
    std::uint8_t key[kKey];
    if (!ReadKey(place, key, true)) return false;
    // The length field has two bytes, so a longer description is cut to 65535 bytes.
    const std::size_t descLen = description.size() > 0xFFFF ? 0xFFFF : description.size();
    // Magic, the description's length (big-endian) and the description.
    std::vector<std::uint8_t> out(6 + descLen);
    std::memcpy(out.data(), kMagic, 4);
    // A length of 300 (0x012C) is stored as 1 and 44, and Unseal gets it back as 1 << 8 | 44.
    out[4] = static_cast<std::uint8_t>(descLen >> 8);
    out[5] = static_cast<std::uint8_t>(descLen & 0xFF);
    if (descLen) std::memcpy(out.data() + 6, description.data(), descLen);
    const std::size_t header = out.size();
    // Resizing may move the buffer, so pointers into it are taken only afterwards.
    out.resize(header + kNonce + clear.size() + kTag);
    std::uint8_t* nonce = out.data() + header;
    std::uint8_t* body = nonce + kNonce;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0, m = 0;
    // Each block needs a fresh nonce, since GCM loses its protection when one repeats under the
    // same key. The update with a null output feeds in the header, which is authenticated but not
    // encrypted.
    const bool ok = ctx && RAND_bytes(nonce, kNonce) == 1 &&
                    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &n, out.data(), static_cast<int>(header)) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), body, &n, clear.data(), static_cast<int>(clear.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), body + n, &m) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, body + clear.size()) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) {
        errno = EIO;
        return false;
    }
    // The result is assigned only here, so a failure leaves the caller's vector as it was.
    sealed = std::move(out);
    return true;
}

bool Unseal(const SKeyPlace& place, const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear) {
    if (sealed.size() < 6 || std::memcmp(sealed.data(), kMagic, 4) != 0) {
        errno = EINVAL;
        return false;
    }
    const std::size_t header = 6 + (static_cast<std::size_t>(sealed[4]) << 8 | sealed[5]);
    // Keeps the subtraction for length below from wrapping. With a 3-byte description the header
    // is 9 bytes and the smallest block 9 + 12 + 16 = 37, which holds an empty secret.
    if (sealed.size() < header + kNonce + kTag) {
        errno = EINVAL;
        return false;
    }
    std::uint8_t key[kKey];
    if (!ReadKey(place, key, false)) return false;
    const std::uint8_t* nonce = sealed.data() + header;
    const std::uint8_t* body = nonce + kNonce;
    const std::size_t length = sealed.size() - header - kNonce - kTag;
    // The spare byte keeps out.data() non-null for an empty secret; a null output would make the
    // update treat its input as header data. The resize at the end drops it.
    std::vector<std::uint8_t> out(length + 1);
    // Copied because the ctrl call takes a non-const pointer and sealed is const.
    std::vector<std::uint8_t> tag(body + length, body + length + kTag);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0, m = 0;
    // The tag is compared only in the final call, so what the update wrote to out must not be
    // handed on before that succeeds.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &n, sealed.data(), static_cast<int>(header)) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), out.data(), &n, body, static_cast<int>(length)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &m) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) {
        // Bytes decrypted before the tag check failed are wiped, and clear is left untouched.
        OPENSSL_cleanse(out.data(), out.size());
        errno = EBADMSG;
        return false;
    }
    out.resize(length);
    clear = std::move(out);
    return true;
}

} // namespace

} // namespace NPlat
