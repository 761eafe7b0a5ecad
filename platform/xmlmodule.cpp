// The entry points of the XML module (libLvPlatformXml.so): the DOM
// stand-in over libxml2 and libxslt, which xmlforward.cpp in the platform
// library forwards to.
#include "platform/xmldom.h"

#define LV_XML_EXPORT extern "C" __attribute__((visibility("default")))

LV_XML_EXPORT HRESULT LvCreateDOMDocument(bool freeThreaded, IXMLDOMDocument2Ptr* document) {
    return NPlat::CreateDOMDocument(freeThreaded, document);
}

LV_XML_EXPORT HRESULT LvCreateSchemaCollection(IXMLDOMSchemaCollectionPtr* collection) {
    return NPlat::CreateSchemaCollection(collection);
}
