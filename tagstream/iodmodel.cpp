#include "tagstream/iodmodel.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "tagstream/definitionfile.h"
#include "tagstream/resourcenotfound.h"

#include <algorithm>
#include <cwchar>

namespace NDcm {

namespace {

void LogError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

// "(gggg, eeee)", blanks optional, or a repeating group "(ggxx, eeee)",
// which stands for its first group gg00.
bool ParseTag(const CString& text, CTag* tag) {
    unsigned int group = 0;
    unsigned int elem = 0;
    if (std::swscanf(text.GetString(), L" (%X , %X)", &group, &elem) != 2) {
        if (std::swscanf(text.GetString(), L" (%Xxx , %X)", &group, &elem) != 2 || group > 0xFF) return false;
        group <<= 8;
    }
    if (group > 0xFFFF || elem > 0xFFFF) return false;
    *tag = CTag(static_cast<unsigned short>(group), static_cast<unsigned short>(elem));
    return true;
}

int LevelFromText(const CString& text) {
    if (text == L"PATIENT") return 1;
    if (text == L"STUDY") return 2;
    if (text == L"SERIES") return 4;
    return 8;
}

CProcessTable<CIodModel> g_model;

} // namespace

// A module definition lives only while the file is read.
struct CIodModel::SModule {
    RG<CTag> type1;
    RG<CTag> type2;
    RG<CTag> other;
};

const CIodModel& CIodModel::Instance() {
    return g_model.Get([] {
        const CString path = NGUserInfo::GetApplicationDataURL() + L"/dcmiod.xml";
        try {
            IXMLDOMDocument2Ptr document = LoadDefinitionFile(path, false, true, L"dcmiod", kDcmIodNamespace);
            return std::make_unique<const CIodModel>(document);
        } catch (_com_error& e) {
            LogError(10384, NGEventLog::CMessage(L"internal error: %1: while loading/compiling %2") << e << path);
            throw CGResourceNotFoundException(path);
        }
    });
}

void CIodModel::Reset() { g_model.Reset(); }

CIodModel::CIodModel(IXMLDOMDocument* document) {
    ReadLevelMap(document);
    std::map<CString, SModule> modules;
    ReadModules(document, &modules);
    IXMLDOMNodeListPtr iods = document->selectNodes(L"dcmiod:datamodel/dcmiod:iod");
    for (IXMLDOMNodePtr iod = iods->nextNode(); iod; iod = iods->nextNode()) ReadIod(iod, modules);
}

const CIodDefinition* CIodModel::FindIod(const CGUID& sopClass) const {
    auto it = m_bySopClass.find(sopClass);
    return it == m_bySopClass.end() ? nullptr : it->second;
}

void CIodModel::ReadLevelMap(IXMLDOMDocument* document) {
    IXMLDOMNodeListPtr maps = document->selectNodes(L"dcmiod:datamodel/dcmiod:levelmap/dcmiod:map");
    for (IXMLDOMNodePtr map = maps->nextNode(); map; map = maps->nextNode())
        m_levels[NGXml::GetAttribute(map, L"ie", true)] = LevelFromText(NGXml::GetAttribute(map, L"level", true));
}

void CIodModel::ReadModules(IXMLDOMDocument* document, std::map<CString, SModule>* modules) {
    IXMLDOMNodeListPtr imds = document->selectNodes(L"dcmiod:datamodel/dcmiod:imd");
    for (IXMLDOMNodePtr imd = imds->nextNode(); imd; imd = imds->nextNode()) {
        const CString name = NGXml::GetAttribute(imd, L"name", true);
        if (modules->count(name)) {
            LogError(10387, NGEventLog::CMessage(L"%1: imd was already defined") << NGXml::GetNodePath(imd));
            continue;
        }
        SModule& module = (*modules)[name];
        IXMLDOMNodeListPtr elements = imd->selectNodes(L"dcmiod:element");
        for (IXMLDOMNodePtr element = elements->nextNode(); element; element = elements->nextNode()) {
            CTag tag;
            if (!ParseTag(NGXml::GetAttribute(element, L"tag", true), &tag)) {
                // The module keeps what was read before.
                LogError(10388, NGEventLog::CMessage(L"%1: invalid DICOM tag") << NGXml::GetNodePath(element));
                break;
            }
            const CString type = NGXml::GetAttribute(element, L"type", true);
            (type == L"1" ? module.type1 : type == L"2" ? module.type2 : module.other).Add(tag);
        }
    }
}

void CIodModel::ReadIod(IXMLDOMNode* iod, const std::map<CString, SModule>& modules) {
    m_iods.push_back(std::make_unique<CIodDefinition>());
    CIodDefinition& definition = *m_iods.back();
    bool complete = true;
    IXMLDOMNodeListPtr sops = iod->selectNodes(L"dcmiod:sop");
    for (IXMLDOMNodePtr sop = sops->nextNode(); sop; sop = sops->nextNode()) {
        const CGUID uid(sop->get_text().Trim());
        if (m_bySopClass.count(uid)) {
            LogError(10389, NGEventLog::CMessage(L"%1: iod was already defined") << NGXml::GetNodePath(iod));
            complete = false;
            break;
        }
        m_bySopClass[uid] = &definition;
    }
    if (complete) {
        IXMLDOMNodeListPtr entries = iod->selectNodes(L"dcmiod:module");
        for (IXMLDOMNodePtr entry = entries->nextNode(); entry; entry = entries->nextNode()) {
            const CString name = NGXml::GetAttribute(entry, L"name", true);
            auto module = modules.find(name);
            if (module == modules.end()) {
                LogError(10385, NGEventLog::CMessage(L"imd with name '%1' not found") << name);
                continue;
            }
            const CString ie = NGXml::GetAttribute(entry, L"ie", true);
            auto level = m_levels.find(ie);
            if (level == m_levels.end()) {
                LogError(10386, NGEventLog::CMessage(L"ie '%1' has no level") << ie);
                continue;
            }
            const SModule& m = module->second;
            if (NGXml::GetAttribute(entry, L"usage", true) == L"M") {
                for (CTag tag : m.type1) definition.m_required.emplace_back(tag, CTagUsage::Required);
                for (CTag tag : m.type2) definition.m_required.emplace_back(tag, CTagUsage::RequiredMayBeEmpty);
            }
            for (const RG<CTag>* tags : {&m.type1, &m.type2, &m.other})
                for (CTag tag : *tags) definition.m_levels.emplace_back(tag, level->second);
        }
        // A tag that two mandatory modules require keeps the stricter usage.
        auto& required = definition.m_required;
        std::sort(required.begin(), required.end(), [](const CTagUsage& a, const CTagUsage& b) {
            return a.tag != b.tag ? a.tag.GetValue() < b.tag.GetValue() : a.usage < b.usage;
        });
        required.erase(std::unique(required.begin(), required.end(),
                                   [](const CTagUsage& a, const CTagUsage& b) { return a.tag == b.tag; }),
                       required.end());
        // A tag at several levels keeps the smallest: patient before study,
        // series and instance.
        auto& levels = definition.m_levels;
        std::sort(levels.begin(), levels.end(), CIodDefinition::LevelBefore);
        levels.erase(
            std::unique(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            levels.end());
    }
    definition.m_required.emplace_back(CTag(), CTagUsage::Required);
}

} // namespace NDcm
