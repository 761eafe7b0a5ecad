// DICOM-XML elements read back into data sets and DICOMDIR record trees.
// The XML may come from anywhere: a binary text that does not decode, an
// unknown VR or a misplaced element costs its value, never the conversion.
#include "basecraft/base64.h"
#include "basecraft/comstream.h"
#include "basecraft/guidts.h"
#include "basecraft/strutil.h"
#include "tagstream/dicomdir.h"
#include "tagstream/dicomxml.h"
#include "tagstream/dicomxmlimpl.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <deque>
#include <numeric>
#include <vector>

namespace NDcm {

namespace {

using NXml::LogIf;

constexpr CTag tagNumberOfFrames{0x0028, 0x0008};

// A missing attribute reads as a null value, which no text can hold.
constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x80020005u);

CString Required(IXMLDOMElement* element, const wchar_t* name) {
    CString value;
    if (!element->getAttribute(name, &value)) NPlat::ThrowComError(kTypeMismatch, L"Type mismatch.");
    return value;
}

CString Optional(IXMLDOMElement* element, const wchar_t* name) {
    CString value;
    element->getAttribute(name, &value);
    return value;
}

// Hexadecimal as scanf's "%x" reads it; 0 when the text does not scan.
unsigned int Hex(const CString& text) {
    const wchar_t* start = text.GetString();
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(start, &end, 16);
    return end == start ? 0 : static_cast<unsigned int>(value);
}

IXMLDOMElementPtr AsElement(IXMLDOMNode* node) {
    IXMLDOMElementPtr element(node);
    if (!element) throw _com_error(E_POINTER);
    return element;
}

bool IsElement(IXMLDOMNode* node) { return node && node->get_nodeType() == NODE_ELEMENT; }

class CReader {
public:
    std::unique_ptr<CSet> ReadSet(IXMLDOMNode* node, CGUID transferSyntax) {
        const CString name = node->get_baseName();
        if (name != L"set") {
            LogIf(NGEventLog::Error, 10404,
                  [&] { return NGEventLog::CMessage(L"expected <%1>, got %2") << L"set" << name; });
            return nullptr;
        }
        IXMLDOMElementPtr element = AsElement(node);
        const CString ts = Optional(element, L"ts");
        if (!ts.IsEmpty()) transferSyntax = CGUID(ts);
        auto set = std::make_unique<CSet>();
        std::deque<CEntry> entries;
        ReadChildren(element, &entries, 0, CString(), transferSyntax);
        SplitFrames(&entries);
        InsertAll(set.get(), &entries);
        return set;
    }

private:
    // One element read, waiting to go into its set.
    struct CEntry {
        CTag tag;
        CValue value;
        // Inside a "pblock": the block's creator ID and its position among the blocks.
        bool inBlock = false;
        CString blockId;
        int block = 0;
    };

    // Native pixel data comes as the bytes of all frames one after another;
    // the set's Number of Frames cuts them into its frames again when it
    // divides them evenly.
    static void SplitFrames(std::deque<CEntry>* entries) {
        CPixelData* pixelData = nullptr;
        int count = 1;
        for (CEntry& e : *entries) {
            if (e.inBlock) continue;
            if (e.tag == tagPixelData) pixelData = e.value.GetPixelData();
            if (e.tag == tagNumberOfFrames && !e.value.Get(&count)) count = 1;
        }
        if (!pixelData || pixelData->IsCompressed() || pixelData->GetFrameCount() != 1 || count <= 1) return;
        const CFileStore all = pixelData->GetFrame(0).GetLittleEndianFileStore(true);
        const unsigned int frameLength = all.GetLength() / static_cast<unsigned int>(count);
        if (frameLength == 0 || all.GetLength() % static_cast<unsigned int>(count) != 0 || !all.GetData()) return;
        std::vector<std::unique_ptr<CFrame>> frames;
        for (int k = 0; k < count; ++k) {
            CFileStore part = CFileStore::CreateMemoryForOverwrite(frameLength);
            std::memcpy(part.GetData(), all.GetData() + static_cast<std::size_t>(k) * frameLength, frameLength);
            frames.push_back(std::make_unique<CFrame>(part, true));
        }
        pixelData->SetFrames(&frames, pixelData->GetTransferSyntax());
    }

    void ReadChildren(IXMLDOMElement* element, std::deque<CEntry>* entries, unsigned short group,
                      const CString& blockId, const CGUID& transferSyntax) {
        IXMLDOMNodeListPtr children = element->get_childNodes();
        for (long i = 0; children && i < children->get_length(); ++i) {
            IXMLDOMNodePtr child = children->get_item(i);
            if (IsElement(child)) ReadElement(entries, AsElement(child), group, blockId, transferSyntax);
        }
    }

    // The set is a sorted array: elements in any other order than ascending
    // would each move the ones after them. They are gathered first and go
    // in in tag order; a tag given twice keeps its last value, as it would
    // in document order. Private blocks go in after the other elements, in
    // document order, since a block takes the next free block number of
    // its group when it is first met; within one block the order is free.
    static void InsertAll(CSet* set, std::deque<CEntry>* entries) {
        std::vector<std::size_t> order(entries->size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(), [entries](std::size_t a, std::size_t b) {
            const CEntry& x = (*entries)[a];
            const CEntry& y = (*entries)[b];
            if (x.inBlock != y.inBlock) return y.inBlock;
            if (x.inBlock && x.block != y.block) return x.block < y.block;
            return x.tag < y.tag;
        });
        for (const std::size_t i : order) {
            CEntry& e = (*entries)[i];
            if (!e.inBlock)
                set->InsertValueImpl(e.tag, &e.value, set);
            else if (!e.blockId.IsEmpty())
                set->InsertPrivateValue(e.tag, e.blockId, e.value);
        }
    }

    void ReadElement(std::deque<CEntry>* entries, IXMLDOMElement* element, unsigned short group, CString blockId,
                     const CGUID& transferSyntax) {
        const CString name = element->get_baseName();
        if (name == L"pblock") {
            blockId = Optional(element, L"bid");
            group = static_cast<unsigned short>(Hex(Required(element, L"group")));
            ++m_blocks;
            ReadChildren(element, entries, group, blockId, transferSyntax);
            return;
        }
        const bool isPrivate = name == L"pel" || name == L"pseq";
        const bool isSequence = name == L"seq" || name == L"pseq";
        const unsigned int number = Hex(Required(element, isPrivate ? L"idx" : L"tag"));
        const CTag tag = isPrivate ? CTag(group, static_cast<unsigned short>(0x1000 | (number & 0xFF))) : CTag(number);

        CEntry& entry = entries->emplace_back();
        entry.tag = tag;
        entry.inBlock = isPrivate;
        entry.blockId = blockId;
        entry.block = m_blocks;
        const bool isPixelData = !isSequence && number == 0x7FE00010;
        CValue& value = entry.value;
        value = CValue(isSequence ? EVR_SQ : ReadVR(element), isPixelData);
        if (isSequence) {
            value.Set(ReadItems(element, transferSyntax));
        } else {
            IXMLDOMNodePtr first = element->get_firstChild();
            if (first && (first->get_nodeType() == NODE_TEXT || first->get_nodeType() == NODE_CDATA_SECTION))
                SetFromText(&value, element->get_text(), tag, transferSyntax);
            // Pixel data without bytes is a value without frames in the
            // syntax in force, as a stream reads an empty one: without a
            // syntax it could not be written again.
            if (isPixelData && !value.GetPixelData()) value.Set(std::make_unique<CPixelData>());
            if (CPixelData* pixelData = isPixelData ? value.GetPixelData() : nullptr; pixelData && pixelData->IsEmpty())
                pixelData->SetTransferSyntax(transferSyntax);
        }
    }

    static EVR ReadVR(IXMLDOMElement* element) {
        const EVR vr = EVR__FromString(Optional(element, L"vr"));
        return vr == EVR_NONE || vr == EVR_SQ ? EVR_UN : vr;
    }

    std::unique_ptr<CSequence> ReadItems(IXMLDOMElement* element, const CGUID& transferSyntax) {
        auto sequence = std::make_unique<CSequence>();
        IXMLDOMNodeListPtr children = element->get_childNodes();
        for (long i = 0; children && i < children->get_length(); ++i) {
            IXMLDOMNodePtr child = children->get_item(i);
            if (!IsElement(child)) continue;
            // An element that is no "set" is logged and gives no item.
            if (std::unique_ptr<CSet> item = ReadSet(child, transferSyntax))
                sequence->InsertSet(sequence->GetSize(), std::move(item));
        }
        return sequence;
    }

    static void SetFromText(CValue* value, CString text, CTag tag, const CGUID& transferSyntax) {
        const EVR vr = value->GetVR();
        if (vr == EVR_AT) {
            RG<CString> parts;
            NGStrUtil::Split(&parts, text, L"\\");
            RG<CTag> tags;
            for (CString part : parts) {
                for (const wchar_t c : {L'(', L')', L',', L' '}) part.Remove(c);
                tags.Add(CTag(Hex(part)));
            }
            value->Set(tags);
            return;
        }
        if (vr != EVR_OB && vr != EVR_OW && vr != EVR_UN) {
            // TAB in the XML stands for a form feed of the data.
            text.Replace(L'\t', L'\x0C');
            value->Set(text);
            return;
        }
        if (text.IsEmpty()) return;
        // Encapsulated pixel data of several frames: each frame's base64
        // text, "\" between them (no base64 character).
        RG<CString> parts;
        int start = 0;
        for (int end = value->IsPixelData() ? text.Find(L'\\') : -1; end >= 0; end = text.Find(L'\\', start)) {
            parts.Add(text.Mid(start, end - start));
            start = end + 1;
        }
        parts.Add(text.Mid(start));
        std::vector<CFileStore> stores;
        for (const CString& part : parts) {
            const unsigned int length = NGBase64::GetDecodedLength(part);
            CFileStore store = CFileStore::CreateMemory(length);
            if (length == 0 || !NGBase64::Decode(part, store.GetData(), static_cast<int>(length))) {
                LogIf(NGEventLog::Warning, 12866, [tag] {
                    return NGEventLog::CMessage(
                               L"%1: the binary value in XML is no base64 text: the value is left empty")
                           << tag.ToString();
                });
                return;
            }
            stores.push_back(store);
        }
        const CFileStore& store = stores.front();
        if (value->IsPixelData()) {
            auto pixelData = std::make_unique<CPixelData>();
            std::vector<std::unique_ptr<CFrame>> frames;
            for (const CFileStore& frame : stores) frames.push_back(std::make_unique<CFrame>(frame, true));
            pixelData->SetFrames(&frames, transferSyntax);
            value->Set(std::move(pixelData));
        } else {
            auto other = std::make_unique<COther>();
            other->SetFileStore(store, false);
            value->Set(std::move(other));
        }
    }

    // The "pblock" elements met so far.
    int m_blocks = 0;
};

bool ReadNode(CDicomDir* dir, IXMLDOMNode* node, CDicomDir::CNode* parent) {
    const CString name = node->get_baseName();
    if (name != L"dirnode") {
        LogIf(NGEventLog::Error, 10406,
              [&] { return NGEventLog::CMessage(L"expected <%1>, got %2") << L"dirnode" << name; });
        return false;
    }
    IXMLDOMNodePtr setNode = node->selectSingleNode(L"dicom:set");
    if (!setNode) return false;
    std::unique_ptr<CSet> set = CReader().ReadSet(setNode, uidTSExplicitLittleEndian);
    if (!set) return false;
    CDicomDir::CNode* record = dir->AddNode(parent, std::move(set));
    if (!record) {
        LogIf(NGEventLog::Error, 10407, [] { return NGEventLog::CMessage(L"failed to add node"); });
        return false;
    }
    IXMLDOMNodeListPtr children = node->selectNodes(L"dicomdir:dirnode");
    for (long i = 0; children && i < children->get_length(); ++i) ReadNode(dir, children->get_item(i), record);
    return true;
}

void LogXmlReadError(int id, const _com_error& e) {
    LogIf(NGEventLog::Error, id, [&] { return NGEventLog::CMessage(L"xml DOM error (%1)") << e; });
}

} // namespace

void BindDicomXmlPrefixes(IXMLDOMNode* node) {
    IXMLDOMDocument2Ptr document(node->get_ownerDocument());
    if (!document) throw _com_error(E_POINTER);
    CString bindings = document->getProperty(L"SelectionNamespaces");
    bool changed = false;
    for (const wchar_t* prefix : {L"dicom", L"dicomdir"}) {
        if (bindings.Find(CString(L"xmlns:") + prefix + L"=") >= 0) continue;
        if (!bindings.IsEmpty()) bindings += L' ';
        bindings += CString(L"xmlns:") + prefix + L"='" + STR_DICOM_XML_NAMESPACE + L"'";
        changed = true;
    }
    if (changed) document->setProperty(L"SelectionNamespaces", bindings);
}

std::unique_ptr<CSet> Xml2Dcm(IXMLDOMElement* element) {
    try {
        if (!element) throw _com_error(E_POINTER);
        return CReader().ReadSet(element, uidTSExplicitLittleEndian);
    } catch (const _com_error& e) {
        LogXmlReadError(10405, e);
        return nullptr;
    }
}

bool Xml2Dcm(CDicomDir* dir, IXMLDOMElement* element) {
    try {
        if (!dir || !element) throw _com_error(E_POINTER);
        BindDicomXmlPrefixes(element);
        return ReadNode(dir, element, nullptr);
    } catch (const _com_error& e) {
        LogXmlReadError(10408, e);
        return false;
    }
}

} // namespace NDcm
