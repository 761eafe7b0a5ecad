// NDcm::CIodModel: the information-object model from "dcmiod.xml" in the
// application data folder: for each SOP class the attributes its IOD
// requires (the mandatory modules' type 1 and type 2 attributes) and the
// level (patient, study, series, instance) of every attribute its modules
// name. Loaded once, on first use, and only read afterwards: from
// "dcmiod.tab", the same content in tab-separated lines that the generator
// writes beside it, while that file names the hash of the XML file's bytes
// (a fraction of the XML's cost, which a study's first image would wait
// for), else from the XML file. Errors inside the file are logged and the
// model is used as far as it was built.
#pragma once

#include "basecraft/guid.h"
#include "tagstream/tagusage.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class IXMLDOMDocument;
class IXMLDOMNode;

namespace NDcm {

class CIodDefinition {
public:
    // Ascending tags, usage 1 or 2, ended by the undefined tag: a list to
    // check a data set against.
    const std::vector<CTagUsage>& GetRequired() const { return m_required; }
    const CTagUsage* GetRequiredList() const { return m_required.data(); }
    // (tag, level) pairs, ascending, one per tag with its smallest level.
    const std::vector<std::pair<CTag, int>>& GetLevels() const { return m_levels; }
    // The order of the level list: by tag, then by level.
    static bool LevelBefore(const std::pair<CTag, int>& a, const std::pair<CTag, int>& b) {
        return a.first != b.first ? a.first.GetValue() < b.first.GetValue() : a.second < b.second;
    }

private:
    friend class CIodModel;
    std::vector<CTagUsage> m_required;
    std::vector<std::pair<CTag, int>> m_levels;
};

class CIodModel {
public:
    // Throws CGResourceNotFoundException while the file cannot be loaded.
    static const CIodModel& Instance();
    // The early tags: the few attributes whose level a study's load and
    // its first image's display ask of each image's IOD (Number of Frames,
    // Shutter Shape, Cassette Orientation and Size).
    static bool IsEarlyTag(CTag tag);
    // The model cut down to the early tags, read from "dcmiodearly.tab" (the
    // generator's cut of the table, a seventh of its size), else from
    // "dcmiod.tab" without the rest: the whole model takes milliseconds to
    // build, which the first image would wait for. Its levels of the early
    // tags are the whole model's. Null while neither table stands for the
    // XML file (whose reading gives the whole model).
    static const CIodModel* OfEarlyTags();
    // Forgets the models so that the next use loads the file again. For
    // tools and tests: references handed out before become invalid.
    static void Reset();

    explicit CIodModel(IXMLDOMDocument* document);
    // The lines of "dcmiod.tab" after its source line, each split at its
    // tabs; file names the file in the log.
    CIodModel(const std::vector<std::vector<CString>>& lines, const CString& file);
    CIodModel(const CIodModel&) = delete;
    CIodModel& operator=(const CIodModel&) = delete;

    // Null for a SOP class the model does not know.
    const CIodDefinition* FindIod(const CGUID& sopClass) const;
    const std::map<CGUID, const CIodDefinition*>& GetSopClasses() const { return m_bySopClass; }

private:
    struct SModule;
    // A module as an IOD names it.
    struct SModuleUse {
        CString name, usage, ie;
    };
    using CWhere = std::function<CString()>;
    void ReadLevelMap(IXMLDOMDocument* document);
    void ReadModules(IXMLDOMDocument* document, std::map<CString, SModule>* modules);
    void ReadIod(IXMLDOMNode* iod, const std::map<CString, SModule>& modules);
    // What both forms of the file build from: the level of an entity, a
    // module from its (tag, type) texts, an IOD from its classes and modules.
    void AddLevel(const CString& ie, const CString& level);
    static void AddModule(std::map<CString, SModule>* modules, const CString& name,
                          const std::vector<std::pair<CString, CString>>& elements, const CWhere& where,
                          const std::function<CString(std::size_t)>& elementWhere);
    void AddIod(const std::vector<CString>& sops, const std::vector<SModuleUse>& uses,
                const std::map<CString, SModule>& modules, const CWhere& where);

    std::map<CString, int> m_levels;
    std::vector<std::unique_ptr<CIodDefinition>> m_iods;
    std::map<CGUID, const CIodDefinition*> m_bySopClass;
};

} // namespace NDcm
