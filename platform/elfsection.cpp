/*
 * Finds a section by name with a few positioned reads, going from the file header to the section
 * headers, then to the name table and last to the section's bytes. CReadOnlyFile owns the
 * descriptor and checks each range against the size taken in Open, so Open has to succeed before
 * ReadAt can return anything. Failures travel as false plus errno, mostly set through Fail.
 */
#include "platform/elfsection.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {
namespace {

// The section name table of a large library is some kilobytes.
constexpr std::uint64_t kMaxNameTableSize = 16 * 1024 * 1024;

constexpr int kNotElf = ENOEXEC;
constexpr int kNoRecord = ENODATA;
constexpr int kBadRecord = EBADMSG;

// Returns false so that a check can set errno and leave in one statement.
bool Fail(int error) {
    errno = error;
    return false;
}

class CReadOnlyFile {
public:
    explicit CReadOnlyFile(const std::string& name)
        // Non-blocking, so that a FIFO given by name cannot hang the open.
        : m_fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;
    ~CReadOnlyFile() {
        if (m_fd >= 0) {
            // This runs while a failed read is returning, and close could overwrite the errno that
            // the caller is about to look at.
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }

    // False with errno set unless the file is an open regular file.
    bool Open() {
        if (m_fd < 0) return false;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) return Fail(kNotElf);
        m_size = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    std::uint64_t Size() const { return m_size; }

    // Exactly size bytes at offset, all inside the file.
    bool ReadAt(std::uint64_t offset, std::uint64_t size, void* out) const {
        // Compared by subtraction, since offset + size could wrap around. In a 100-byte file,
        // offset 90 with size 20 fails because only 10 bytes remain.
        if (offset > m_size || size > m_size - offset) return Fail(kNotElf);
        auto* p = static_cast<unsigned char*>(out);
        while (size > 0) {
            const ssize_t n = ::pread(m_fd, p, size, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (n == 0) return Fail(kNotElf); // shrunk while we read
            p += n;
            offset += static_cast<std::uint64_t>(n);
            size -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

bool ReadElfSectionImpl(const std::string& fileName, const char* sectionName, std::uint64_t maxSize,
                        std::vector<unsigned char>* section) {
    CReadOnlyFile file(fileName);
    if (!file.Open()) return false;

    Elf64_Ehdr eh{};
    // A file shorter than the header fails here with ENOEXEC, like any other file that is not ELF.
    if (!file.ReadAt(0, sizeof eh, &eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_ident[EI_VERSION] != EV_CURRENT)
        return Fail(kNotElf);
    // Offset 0 means that there is no section table: the file is sound but has nothing to find.
    if (eh.e_shoff == 0) return Fail(kNoRecord);
    if (eh.e_shentsize != sizeof(Elf64_Shdr)) return Fail(kNotElf);

    // Counts that do not fit the header keep their real value in section 0.
    Elf64_Shdr first{};
    if (!file.ReadAt(eh.e_shoff, sizeof first, &first)) return false;
    // With 70000 sections, e_shnum is 0 and the count stands in sh_size of section 0; likewise
    // SHN_XINDEX sends the name table's index to sh_link.
    const std::uint64_t count = eh.e_shnum != 0 ? eh.e_shnum : first.sh_size;
    const std::uint64_t nameIndex = eh.e_shstrndx != SHN_XINDEX ? eh.e_shstrndx : first.sh_link;
    if (count == 0 || nameIndex >= count) return Fail(kNotElf);
    // Dividing keeps a huge count from overflowing the multiplication below and bounds the vector
    // by the file's size. With 640 bytes left after e_shoff, at most 10 headers of 64 bytes fit.
    if (eh.e_shoff > file.Size() || count > (file.Size() - eh.e_shoff) / sizeof(Elf64_Shdr)) return Fail(kNotElf);

    std::vector<Elf64_Shdr> headers(static_cast<std::size_t>(count));
    if (!file.ReadAt(eh.e_shoff, count * sizeof(Elf64_Shdr), headers.data())) return false;

    const Elf64_Shdr& nameSection = headers[static_cast<std::size_t>(nameIndex)];
    // The cap comes before the allocation, as ReadAt checks the size against the file only
    // afterwards.
    if (nameSection.sh_type != SHT_STRTAB || nameSection.sh_size > kMaxNameTableSize) return Fail(kNotElf);
    std::vector<char> names(static_cast<std::size_t>(nameSection.sh_size));
    if (!file.ReadAt(nameSection.sh_offset, names.size(), names.data())) return false;

    for (const Elf64_Shdr& sh : headers) {
        if (sh.sh_type == SHT_NULL) continue;
        if (sh.sh_name >= names.size()) return Fail(kNotElf);
        const char* name = names.data() + sh.sh_name;
        const std::size_t room = names.size() - sh.sh_name;
        // strcmp needs a NUL inside the table, or it would read past the end of names. In a
        // 10-byte table, a name at offset 8 has room for 2 bytes including its NUL.
        if (!std::memchr(name, '\0', room)) return Fail(kNotElf);
        if (std::strcmp(name, sectionName) != 0) continue;

        // The first section with the name decides. Another type is refused, such as SHT_NOBITS,
        // which takes up no bytes in the file.
        if (sh.sh_type != SHT_PROGBITS) return Fail(kBadRecord);
        if (sh.sh_size == 0 || sh.sh_size > maxSize) return Fail(kBadRecord);
        // Sized only after the maxSize check, so that a damaged size cannot ask for more memory
        // than the caller allows.
        section->resize(static_cast<std::size_t>(sh.sh_size));
        return file.ReadAt(sh.sh_offset, sh.sh_size, section->data());
    }
    return Fail(kNoRecord);
}

} // namespace

bool ReadElfSection(const std::string& fileName, const char* sectionName, std::uint64_t maxSize,
                    std::vector<unsigned char>* section) {
    // A failure before the resize then leaves the vector empty and not with bytes of an earlier
    // call.
    section->clear();
    return ReadElfSectionImpl(fileName, sectionName, maxSize, section);
}

} // namespace NPlat
