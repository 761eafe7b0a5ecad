// How a save makes its object files durable, as strace sees its system
// calls: every object file is on the device before the final index takes
// its name, and the files are synced together after the last of them was
// named, not one by one between them (a wait for the device per file).
#include "caseshelf/savestrategy.h"

#include "caseshelf/tests/inchild.h"
#include "caseshelf/tests/mediumstudytest.h"
#include "modelcore/study.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace savesyncs_test {

using NCaseShelf::CSaveStrategy;

// One traced call: "fsync" of a path, or "rename" of a path to another.
struct SCall {
    std::string kind;
    std::string path;
    std::string to;
};

// The fsync and rename calls of the trace, in order, that touch folder.
std::vector<SCall> Calls(const std::string& trace, const std::string& folder) {
    static const std::regex fsync(R"(^\d+\s+f(?:data)?sync\(\d+<([^>]*)>\)\s+=\s+0)");
    static const std::regex rename(
        R"re(^\d+\s+rename(?:at2?)?\((?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)", (?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)".*=\s+0)re");
    std::vector<SCall> calls;
    for (const std::string& line : NTest::NonEmptyLines(trace)) {
        std::smatch m;
        if (std::regex_search(line, m, fsync) && m[1].str().rfind(folder, 0) == 0)
            calls.push_back({"fsync", m[1], ""});
        else if (std::regex_search(line, m, rename) && m[2].str().rfind(folder, 0) == 0)
            calls.push_back({"rename", m[1], m[2]});
    }
    return calls;
}

class SaveSyncs : public NTest::CMediumStudyTest {};

TEST_F(SaveSyncs, ObjectFilesReachTheDeviceTogetherBeforeTheIndexNamesThem) {
    struct SCase {
        const char* what;
        CSaveStrategy::EType type;
        const char* folder;
    };
    const SCase cases[] = {
        {"a study set copies the medium's files", CSaveStrategy::typeStudy, "study"},
        {"a foreign set writes every file afresh", CSaveStrategy::typeForeign, "foreign"},
    };
    if (const std::string inner = NTest::Inner(); !inner.empty()) {
        const std::string name = inner.substr(inner.rfind('/') + 1);
        for (const SCase& c : cases) {
            if (name != c.folder) continue;
            CSaveStrategy save(CString::FromUtf8(inner), c.type, CString());
            ASSERT_TRUE(save.SaveStudy(*m_patient->GetStudy(0), nullptr, COstrelTick()));
            if (c.type == CSaveStrategy::typeForeign) {
                ASSERT_TRUE(save.WriteDicomDir());
            }
            return;
        }
        FAIL() << "no case for " << inner;
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = m_store / c.folder;
        const std::string trace = m_work / (std::string(c.folder) + ".trace");
        // The sanitizer's leak check cannot stop the threads of a traced process.
        NTest::RunInChild("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -y -o '" + trace +
                              "' -e trace=fsync,fdatasync,rename,renameat,renameat2",
                          folder);
        const std::vector<SCall> calls = Calls(NTest::ReadFile(trace), folder + "/");
        ASSERT_FALSE(calls.empty()) << "strace (package strace) saw nothing";
        // Which name each file ends under.
        std::map<std::string, std::string> finalName;
        for (const SCall& call : calls)
            if (call.kind == "rename") finalName[call.path] = call.to;
        const auto named = [&](std::string path) {
            for (auto it = finalName.find(path); it != finalName.end(); it = finalName.find(path)) path = it->second;
            return path;
        };
        const auto isIndex = [](const std::string& path) { return path.size() >= 9 && path.ends_with("/DICOMDIR"); };
        std::size_t firstObject = calls.size(), lastObject = 0, index = calls.size();
        std::set<std::string> objects, folders;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].kind != "rename") continue;
            if (isIndex(calls[i].to)) {
                index = i; // the last one is the final index
                continue;
            }
            objects.insert(calls[i].to);
            folders.insert(calls[i].to.substr(0, calls[i].to.rfind('/')));
            firstObject = std::min(firstObject, i);
            lastObject = i;
        }
        ASSERT_EQ(objects.size(), 4u) << "the medium's four objects";
        ASSERT_LT(lastObject, index) << "the final index comes last";
        std::set<std::string> synced, foldersSynced;
        for (std::size_t i = 0; i < index; ++i) {
            if (calls[i].kind != "fsync") continue;
            const std::string path = named(calls[i].path);
            if (objects.count(path)) {
                synced.insert(path);
                EXPECT_FALSE(i > firstObject && i < lastObject)
                    << path << " waited for between the object files' names";
            }
            if (folders.count(path) && i > lastObject) foldersSynced.insert(path);
        }
        EXPECT_EQ(synced, objects) << "every object file is on the device before the index names it";
        EXPECT_EQ(foldersSynced, folders) << "and so are the names of all of them";
    }
}

} // namespace savesyncs_test
