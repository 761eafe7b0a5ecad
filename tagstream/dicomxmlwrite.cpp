// Data sets and DICOMDIR record trees written as DICOM-XML elements.
#include "basecraft/base64.h"
#include "basecraft/comstream.h"
#include "basecraft/guidts.h"
#include "tagstream/dicomdir.h"
#include "tagstream/dicomxml.h"
#include "tagstream/dicomxmlimpl.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <vector>

namespace NDcm {

namespace NXml {

CString MakeXmlSafe(const CString& text) {
    CString safe;
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned int>(text[i]);
        if (c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
            (c >= 0x10000 && c <= 0x10FFFF)) {
            safe += static_cast<wchar_t>(c);
        } else if (c == 0x0C) {
            // A form feed cannot stand in XML; TAB stands for it, and a TAB
            // of the data itself is replaced below.
            safe += L'\t';
        } else {
            safe += static_cast<wchar_t>(0xFFFD);
            LogIf(NGEventLog::Warning, 12882, [c] {
                return NGEventLog::CMessage(L"invalid character in DICOM data replaced by replacement character in "
                                            L"conversion to XML. Character code: %1")
                       << c;
            });
        }
    }
    return safe;
}

} // namespace NXml

namespace {

using NXml::LogIf;

CString Base64(const CFileStore& store) {
    if (store.GetLength() == 0 || !store.GetData()) return CString();
    return NGBase64::Encode(store.GetData(), static_cast<int>(store.GetLength())).Str();
}

class CWriter {
public:
    CWriter(IXMLDOMDocument* document, CBitMaskT<unsigned long> options) : m_document(document), m_options(options) {
        if (!m_document) throw _com_error(E_POINTER);
    }

    IXMLDOMElementPtr WriteSet(const CSet& set, CGUID transferSyntax) {
        IXMLDOMElementPtr element = Create(L"set");
        if (const CPixelData* pixelData = set.GetPixelData()) {
            const CGUID own = pixelData->GetTransferSyntax();
            if (own.IsValid() && !(own == transferSyntax)) {
                element->setAttribute(L"ts", own.ToString());
                transferSyntax = own;
            }
        }
        IXMLDOMElementPtr parent = element;
        IXMLDOMElementPtr block;
        CTag blockTag;
        for (const CElement& e : set) {
            const CTag tag = e.GetTag();
            if (tag.IsPrivateCreator()) continue;
            // A private element without a creator has no block to go in: it
            // keeps its tag as it is, which reading stores it at again.
            const CString blockId = tag.IsPrivate() ? set.GetBlockIDForPrivateTag(tag) : CString();
            const bool inBlock = !blockId.IsEmpty();
            if (block && (!inBlock || tag.GetGroup() != blockTag.GetGroup() ||
                          (tag.GetElem() >> 8) != (blockTag.GetElem() >> 8))) {
                block = nullptr;
                parent = element;
            }
            if (!block && inBlock) {
                block = Create(L"pblock");
                block->setAttribute(L"group", FormatString(L"%04X", tag.GetGroup()));
                block->setAttribute(L"bid", blockId);
                element->appendChild(block);
                parent = block;
                blockTag = tag;
            }
            parent->appendChild(WriteElement(e, inBlock, transferSyntax));
        }
        return element;
    }

    IXMLDOMElementPtr WriteNode(const CDicomDir& dir, const CDicomDir::CNode* node) {
        IXMLDOMElementPtr element = Create(L"dirnode");
        const CSet empty;
        const CSet* data = node ? dir.GetNodeData(node) : &empty;
        element->appendChild(WriteSet(*data, uidTSExplicitLittleEndian));
        if (node) {
            RG<const CDicomDir::CNode*> children;
            dir.GetChildNodes(&children, node, nullptr);
            for (const CDicomDir::CNode* child : children) element->appendChild(WriteNode(dir, child));
        }
        return element;
    }

private:
    IXMLDOMElementPtr Create(const wchar_t* name) {
        IXMLDOMElementPtr element = m_document->createNode(NODE_ELEMENT, name, STR_DICOM_XML_NAMESPACE);
        if (!element) throw _com_error(E_POINTER);
        return element;
    }

    IXMLDOMElementPtr WriteElement(const CElement& e, bool isPrivate, const CGUID& transferSyntax) {
        const CTag tag = e.GetTag();
        const bool isSequence = e.GetVR() == EVR_SQ && e.GetSequence();
        IXMLDOMElementPtr element = Create(isSequence ? (isPrivate ? L"pseq" : L"seq") : (isPrivate ? L"pel" : L"el"));
        if (isPrivate)
            element->setAttribute(L"idx", FormatString(L"%02X", tag.GetElem() & 0xFF));
        else
            element->setAttribute(L"tag", FormatString(L"%08X", static_cast<unsigned int>(tag)));
        if (isSequence) {
            const CSequence& items = *e.GetSequence();
            for (int i = 0; i < items.GetSize(); ++i) element->appendChild(WriteSet(items.GetAt(i), transferSyntax));
            return element;
        }
        const EVR vr = CValue::IsValidVR(e.GetVR()) ? e.GetVR() : EVR_UN;
        element->setAttribute(L"vr", EVR__ToString(vr));
        if (!e.IsEmpty()) {
            const CString text = ValueText(e);
            if (!text.IsEmpty()) element->appendChild(m_document->createTextNode(text));
        }
        return element;
    }

    CString ValueText(const CElement& e) {
        const CValue& value = e.GetValue();
        if (e.GetTag() == tagPixelData && value.IsPixelData()) return PixelDataText(*value.GetPixelData());
        const EVR vr = e.GetVR();
        if (vr == EVR_OB || vr == EVR_OW || vr == EVR_UN) {
            const COther* other = e.GetOther();
            if (!other) return CString();
            if (m_options.IsSet(dcm2xmlBinaryData)) return Base64(other->GetLittleEndianFileStore(false));
            const unsigned int length = other->GetLength();
            return FormatString(L"binary data, length %u byte%ls", length, length == 1 ? L"" : L"s");
        }
        return NXml::MakeXmlSafe(value.GetUnformattedString());
    }

    CString PixelDataText(const CPixelData& pixelData) {
        if (!m_options.IsSet(dcm2xmlPixelData))
            return FormatString(L"pixel data, %d frame(s), length %llu byte(s)", pixelData.GetFrameCount(),
                                static_cast<unsigned long long>(pixelData.GetStrmLength()));
        if (pixelData.GetFrameCount() == 0) return CString();
        // Encapsulated frames are each a stream of their own: each frame's
        // base64 text, "\" between them, which no base64 text holds.
        if (pixelData.IsCompressed()) {
            CString text;
            for (int i = 0; i < pixelData.GetFrameCount(); ++i)
                text += (i ? L"\\" : L"") + Base64(pixelData.GetFrame(i).GetLittleEndianFileStore(true));
            return text;
        }
        if (pixelData.GetFrameCount() == 1) return Base64(pixelData.GetFrame(0).GetLittleEndianFileStore(true));
        // Native frames follow one another, in little-endian byte order
        // whatever the width of a sample; reading cuts them apart by the
        // set's Number of Frames.
        std::vector<BYTE> bytes;
        for (int i = 0; i < pixelData.GetFrameCount(); ++i) {
            const CFileStore frame = pixelData.GetFrame(i).GetLittleEndianFileStore(true);
            if (frame.GetLength() && frame.GetData())
                bytes.insert(bytes.end(), frame.GetData(), frame.GetData() + frame.GetLength());
        }
        if (bytes.empty()) return CString();
        return NGBase64::Encode(bytes.data(), static_cast<int>(bytes.size())).Str();
    }

    IXMLDOMDocument* m_document;
    CBitMaskT<unsigned long> m_options;
};

void LogDomError(int id, const _com_error& e) {
    LogIf(NGEventLog::Error, id, [&] { return NGEventLog::CMessage(L"xml DOM error (%1)") << e; });
}

} // namespace

IXMLDOMElementPtr Dcm2Xml(const CSet& set, IXMLDOMDocument* document, CBitMaskT<unsigned long> options) {
    try {
        return CWriter(document, options).WriteSet(set, uidTSExplicitLittleEndian);
    } catch (const _com_error& e) {
        LogDomError(10402, e);
        return nullptr;
    }
}

IXMLDOMElementPtr Dcm2Xml(const CDicomDir& dir, IXMLDOMDocument* document) {
    try {
        return CWriter(document, CBitMaskT<unsigned long>()).WriteNode(dir, dir.GetRootNode());
    } catch (const _com_error& e) {
        LogDomError(10403, e);
        return nullptr;
    }
}

} // namespace NDcm
