/*
 * Makes a save that moves files into a study folder recoverable by logging its steps in a text
 * file beside that folder. Begin writes a B line with what existed, Add an M line per file, and
 * Commit a C line with the identity of the index then in place. Finish drops the sources, RollBack
 * undoes the destinations, and both delete the journal. Recover reads a leftover journal and
 * compares the index on disk with the C line to choose between the two.
 */
#include "caseshelf/movejournal.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/sysutil.h"
#include "caseshelf/datafile.h"
#include "caseshelf/storepath.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/fileops.h"
#include "platform/filesync.h"
#include "platform/lasterror.h"

#include <set>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace NCaseShelf {

namespace {

constexpr const char* kSuffix = ".moves";

// A path as one field of a line: "%", tabs, line ends and other control
// bytes as "%XX".
std::string Encode(const CString& path) {
    std::string out;
    for (const char c : path.ToUtf8()) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // bytes in the test below.
        const auto byte = static_cast<unsigned char>(c);
        // A tab (byte 9) becomes %09 and a percent sign (byte 37) %25, so no path can split a
        // field or a line.
        if (byte < 0x20 || c == '%') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

CString Decode(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A percent sign without two upper-case hex digits after it is kept as it stands. For
        // "%09" the digits are 0 and 9, and 0 * 16 + 9 gives back the tab.
        const int high = field[i] == '%' && i + 2 < field.size() ? HexDigit(field[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(field[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += field[i];
        }
    }
    return CString::FromUtf8(out);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        // Empty fields count too, and an empty line gives one empty field, so Load may read
        // fields[0] unchecked.
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

bool Exists(const CString& path, NPlat::SFileFacts* facts) { return NPlat::GetFileFacts(path.ToUtf8(), facts, false); }

void LogMoveBack(const CString& from, const CString& to) {
    // Taken first, before the logging can replace the last error.
    const CString error = NGUtil::FormatLastError();
    LogIf(NGEventLog::Error, 12957,
          [&] { return CMessage(L"%1: Could not move file to %2, reason %3") << from << to << error; });
}

} // namespace

CMoveJournal::CMoveJournal(const CString& studyFolder)
    : m_folder(NGFileUtils::GetNormalizedPath(studyFolder)), m_path(m_folder.ToUtf8() + kSuffix) {}

CMoveJournal::~CMoveJournal() = default;

bool CMoveJournal::Begin() {
    // Settled first, because taking an old save back can delete the folder or its index, and the
    // state of both is recorded just below.
    Recover(m_folder);
    m_entries.clear();
    m_committedIndex.clear();
    NPlat::SFileFacts facts;
    m_hadFolder = NPlat::GetFileFacts(m_folder.ToUtf8(), &facts) && facts.IsFolder();
    m_hadIndex = IndexIdentity() != "-";
    m_out = std::make_unique<CFile>();
    if (!m_out->Open(CString::FromUtf8(m_path),
                     CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite | CFile::modeNoOthersWrite)) {
        m_out.reset();
        const CString error = NGUtil::FormatLastError();
        LogIf(NGEventLog::Error, 12958, [&] {
            return CMessage(L"%1: could not start the journal of the moves: %2") << CString::FromUtf8(m_path) << error;
        });
        return false;
    }
    // The journal's name must survive before anything it protects happens.
    const bool ok = Write(std::string("B\t") + (m_hadFolder ? "1" : "0") + "\t" + (m_hadIndex ? "1" : "0"), true) &&
                    NPlat::SyncFolder(NGFileUtils::GetParent(m_folder));
    if (!ok) Remove();
    return ok;
}

bool CMoveJournal::Write(const std::string& line, bool sync) {
    // Without an open journal, before Begin or after Remove, nothing can be added or committed.
    if (!m_out) return false;
    try {
        const std::string text = line + "\n";
        m_out->Write(text.data(), static_cast<UINT>(text.size()));
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    // A killed program loses nothing written; only the commit must also
    // outlive the machine.
    return !sync || NPlat::SyncFile(*m_out);
}

bool CMoveJournal::Add(const CString& destination, const CString& source) {
    // The line is written before Add returns true, so a caller that touches the files only after
    // that makes no move that Recover would not know of.
    if (!Write("M\t" + Encode(destination) + "\t" + Encode(source), false)) return false;
    m_entries.push_back({destination, source});
    return true;
}

std::string CMoveJournal::IndexIdentity() const {
    const CString index = NStorePath::Find(m_folder, L"DICOMDIR");
    NPlat::SFileFacts facts;
    if (index.IsEmpty() || !Exists(index, &facts)) return "-";
    // A new file renamed over the index brings its own inode and so another identity; rewriting
    // the index in place would keep the old one and look like no change.
    return std::to_string(facts.device) + ":" + std::to_string(facts.inode);
}

bool CMoveJournal::Commit() {
    // The second names reach the disk before anything may rely on them.
    std::set<CString> folders;
    for (const SEntry& entry : m_entries) folders.insert(NGFileUtils::GetParent(entry.destination));
    for (const CString& folder : folders) NPlat::SyncFolder(folder);
    // Has to run while the old index is still in place, as Recover looks for a change from this
    // identity. With no index yet "-" is stored, and one found later counts as new.
    m_committedIndex = IndexIdentity();
    return Write("C\t" + m_committedIndex, true);
}

bool CMoveJournal::Finish() {
    bool ok = true;
    std::set<CString> folders;
    for (const SEntry& entry : m_entries) {
        NPlat::SFileFacts target;
        // A source is dropped only where its file is in the folder.
        if (entry.destination == entry.source || !Exists(entry.destination, &target)) continue;
        if (NPlat::RemoveFile(entry.source.ToUtf8())) {
            folders.insert(NGFileUtils::GetParent(entry.source));
            continue;
        }
        // A source gone already leaves nothing to drop.
        if (NPlat::GetLastError() == NPlat::kErrorNotFound) continue;
        // The loop goes on: this file stays under both names, and the result and the log tell of
        // it.
        ok = false;
        const CString error = NGUtil::FormatLastError();
        LogIf(NGEventLog::Error, 12957, [&] {
            return CMessage(L"%1: Could not move file to %2, reason %3") << entry.source << entry.destination << error;
        });
    }
    for (const CString& folder : folders) NPlat::SyncFolder(folder);
    Remove();
    return ok;
}

void CMoveJournal::RollBack() {
    // Last first, so that chained moves unwind: after A to B and B to C, C goes back to B before B
    // goes back to A.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        NPlat::SFileFacts target, source;
        // A missing destination means that the move was noted but not made.
        if (it->destination == it->source || !Exists(it->destination, &target)) continue;
        const bool sourceThere = Exists(it->source, &source);
        // While the source exists, the destination is just a second name or copy and can go; once
        // the source is gone, it holds the file and has to be moved back.
        const bool done = sourceThere ? NPlat::RemoveFile(it->destination.ToUtf8())
                                      : NPlat::MoveOrCopyNoReplace(it->destination.ToUtf8(), it->source.ToUtf8(), true);
        if (!done) LogMoveBack(it->destination, it->source);
    }
    if (!m_hadFolder) {
        NCaseShelf::DeleteDirectory(m_folder);
    } else if (!m_hadIndex) {
        // The folder was there without an index, so one found now came from the save being undone.
        const CString index = NStorePath::Find(m_folder, L"DICOMDIR");
        if (!index.IsEmpty()) NPlat::RemoveFile(index.ToUtf8());
    }
    Remove();
}

void CMoveJournal::Remove() {
    m_out.reset();
    m_entries.clear();
    NPlat::RemoveFile(m_path);
    // Makes the removal last; a journal that came back after a power cut would have Recover act on
    // a save already settled.
    NPlat::SyncFolder(NGFileUtils::GetParent(m_folder));
}

bool CMoveJournal::Load() {
    CFile in;
    if (!in.Open(CString::FromUtf8(m_path), CFile::modeRead | CFile::modeNoFollow)) return false;
    std::string text;
    try {
        char buffer[65536];
        for (UINT n; (n = in.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    } catch (CException* e) {
        e->Delete();
    }
    m_entries.clear();
    m_committedIndex.clear();
    // Until a B line says otherwise, folder and index count as having been there, so that RollBack
    // deletes neither on a guess.
    m_hadFolder = m_hadIndex = true;
    // A line cut short by the kill is no line.
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::vector<std::string> fields = Fields(text.substr(at, end - at));
        if (fields[0] == "B" && fields.size() == 3) {
            m_hadFolder = fields[1] == "1";
            m_hadIndex = fields[2] == "1";
        } else if (fields[0] == "M" && fields.size() == 3) {
            m_entries.push_back({Decode(fields[1]), Decode(fields[2])});
        } else if (fields[0] == "C" && fields.size() == 2) {
            m_committedIndex = fields[1];
        }
    }
    return true;
}

void CMoveJournal::Recover(const CString& studyFolder) {
    CMoveJournal journal(studyFolder);
    if (!journal.Load()) return;
    // Say the C line holds 2049:131. If DICOMDIR is now 2049:140, the new index arrived and the
    // save is finished; if it is still 2049:131 or missing, or there is no C line, the save is
    // taken back.
    const bool replaced = !journal.m_committedIndex.empty() && journal.IndexIdentity() != "-" &&
                          journal.IndexIdentity() != journal.m_committedIndex;
    LogIf(NGEventLog::Warning, 12959, [&] {
        return CMessage(replaced ? L"%1: a save that moved %2 files was cut short after its index: finishing it"
                                 : L"%1: a save that moved %2 files was cut short before its index: taking it back")
               << journal.m_folder << static_cast<unsigned long>(journal.m_entries.size());
    });
    if (replaced)
        journal.Finish();
    else
        journal.RollBack();
}

void CMoveJournal::RecoverAll(const CString& storeFolder) {
    std::vector<NPlat::SFolderEntry> entries;
    if (!NPlat::ReadFolder(NGFileUtils::GetNormalizedPath(storeFolder).ToUtf8(), &entries)) return;
    const std::string suffix = kSuffix;
    // The names were all read beforehand, so Recover may delete journals and folders during the
    // loop.
    for (const NPlat::SFolderEntry& entry : entries) {
        const std::string& name = entry.name;
        // The name has to be longer than the suffix, as a file called just ".moves" would leave an
        // empty folder name.
        if (!entry.facts.IsRegular() || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // The journal "1.2.3.moves" belongs to the folder "1.2.3" beside it.
        Recover(NStorePath::Join(storeFolder, CString::FromUtf8(name.substr(0, name.size() - suffix.size()))));
    }
}

} // namespace NCaseShelf
