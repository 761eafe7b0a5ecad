// The DOM stand-in: loading and its parse errors, XPath with namespaces,
// tree edits that never free what someone still holds (AddressSanitizer
// watches), saving, transforms and XSD validation against xmllint.
#include "platform/xmldom.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// The checks here are EXPECT, since ASSERT returns without a value and this function has to return
// the document. Validation and external entities are switched off; a test that wants either turns
// it on again before its load.
IXMLDOMDocument2Ptr NewDocument(bool freeThreaded = false) {
    IXMLDOMDocument2Ptr doc;
    EXPECT_EQ(NPlat::CreateDOMDocument(freeThreaded, &doc), S_OK);
    doc->put_validateOnParse(false);
    doc->put_resolveExternals(false);
    return doc;
}

// A failed parse is recorded but doesn't stop the test, so the caller goes on with the document
// that failed to load.
IXMLDOMDocument2Ptr Parse(const wchar_t* xml) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    EXPECT_TRUE(doc->loadXML(xml)) << doc->get_parseError()->get_reason().ToUtf8();
    return doc;
}

std::string Xml(IXMLDOMNode* node) { return node->get_xml().ToUtf8(); }

// Turns a thrown _com_error into its HRESULT, so a refusal can be compared like a return value.
// S_OK means that f threw nothing; an exception of another type passes through and fails the test.
HRESULT ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

TEST(XmlDom, LoadDropsBlankTextBetweenElementsOnly) {
    IXMLDOMDocument2Ptr doc = Parse(L"<r>\n  <a x='1'>  </a>\n  <b> t <![CDATA[<c>]]></b>\n</r>");
    IXMLDOMElementPtr root = doc->get_documentElement();
    // The source has five children below r: blank, a, blank, b, blank. The three blanks go, which
    // leaves 2.
    EXPECT_EQ(root->get_childNodes()->get_length(), 2);
    // The blank text that is an element's only content is a value, not layout.
    EXPECT_EQ(root->selectSingleNode(L"a")->get_text(), L"  ");
    // The text of b joins the text node " t " with the CDATA section's "<c>". The markup checked
    // next shows that the two stay separate nodes and that the blanks around t are kept.
    EXPECT_EQ(root->selectSingleNode(L"b")->get_text(), L" t <c>");
    EXPECT_EQ(Xml(root->selectSingleNode(L"b")), "<b> t <![CDATA[<c>]]></b>");

    // The switch is set before the load, because the blanks are dropped while parsing. With it on,
    // blank, a and blank make 3 children.
    IXMLDOMDocument2Ptr keep = NewDocument();
    keep->put_preserveWhiteSpace(true);
    ASSERT_TRUE(keep->loadXML(L"<r>\n  <a/>\n</r>"));
    EXPECT_EQ(keep->get_documentElement()->get_childNodes()->get_length(), 3);
}

TEST(XmlDom, ParseErrorsNameFileLineAndSource) {
    NTest::CTempDir dir;
    const std::string path = dir / "bad.xml";
    NTest::WriteFile(path, "<r>\n  <a></b>\n</r>\n");
    IXMLDOMDocument2Ptr doc = NewDocument();
    // A good load comes first, so that the empty document found below is the doing of the failed
    // load and not just the state of a new document.
    ASSERT_TRUE(doc->loadXML(L"<ok/>"));
    EXPECT_FALSE(doc->load(CString::FromUtf8(path)));
    IXMLDOMParseErrorPtr error = doc->get_parseError();
    EXPECT_NE(error->get_errorCode(), S_OK);
    EXPECT_EQ(error->get_url().ToUtf8(), path);
    // The wrong end tag stands on the second line of the file. The column is only required to be
    // set, while the source text must be that whole line with its indentation.
    EXPECT_EQ(error->get_line(), 2);
    EXPECT_GT(error->get_linepos(), 0);
    EXPECT_EQ(error->get_srcText(), L"  <a></b>");
    EXPECT_NE(error->get_reason().Find(L"mismatch"), -1) << error->get_reason().ToUtf8();
    EXPECT_FALSE(doc->get_documentElement()) << "a failed load leaves the document empty";

    // A file that can't be opened is reported the same way as bad markup: load returns false and
    // the parse error holds the reason; nothing is thrown.
    EXPECT_FALSE(doc->load(CString::FromUtf8(dir / "missing.xml")));
    EXPECT_NE(doc->get_parseError()->get_errorCode(), S_OK);
    EXPECT_NE(doc->get_parseError()->get_reason().Find(L"No such file"), -1);

    // The parse error describes the latest load, so a good one has to clear what the missing file
    // left.
    ASSERT_TRUE(doc->loadXML(L"<ok/>"));
    EXPECT_EQ(doc->get_parseError()->get_errorCode(), S_OK);
}

TEST(XmlDom, ExternalEntitiesStayOutUnlessAsked) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "secret.txt", "SECRET");
    // The / that joins directory and name binds tighter than +, so the full path ends up inside
    // the quotes of the SYSTEM identifier.
    const std::string xml = "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + dir / "secret.txt" + "\">]><r>&e;</r>";
    NTest::WriteFile(dir / "doc.xml", xml);
    IXMLDOMDocument2Ptr doc = NewDocument();
    // The result is left unchecked on purpose of the rule tested: the load may fail or may give a
    // document, as long as the file's text doesn't show up in it.
    doc->load(CString::FromUtf8(dir / "doc.xml"));
    if (IXMLDOMElementPtr root = doc->get_documentElement()) {
        EXPECT_EQ(root->get_text().Find(L"SECRET"), -1);
    }

    // The same document is used again: the switch counts for the next load, which now replaces &e;
    // with the content of the file.
    doc->put_resolveExternals(true);
    ASSERT_TRUE(doc->load(CString::FromUtf8(dir / "doc.xml")));
    EXPECT_EQ(doc->get_documentElement()->get_text(), L"SECRET");
}

TEST(XmlDom, XPathUsesSelectionNamespaces) {
    IXMLDOMDocument2Ptr doc = Parse(L"<r xmlns='urn:a' xmlns:b='urn:b'><k name='1'/><b:k name='2'/><k name='3'/></r>");
    // The document's own declarations don't serve the query: a is unknown until
    // SelectionNamespaces binds it, even though urn:a is the document's default namespace.
    EXPECT_EQ(ErrorOf([&] { doc->selectNodes(L"//a:k"); }), E_FAIL) << "unbound prefix";
    doc->setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a' xmlns:bb=\"urn:b\"");
    // Matches k 1 and k 3. The second k has the same local name but lies in urn:b, so it isn't
    // counted.
    EXPECT_EQ(doc->selectNodes(L"/a:r/a:k")->get_length(), 2);
    // Query and document are matched by namespace URI, not by prefix: bb in the query finds b in
    // the document, and the tag name keeps the document's prefix.
    EXPECT_EQ(IXMLDOMElementPtr(doc->selectSingleNode(L"//bb:k"))->get_tagName(), L"b:k");
    EXPECT_EQ(doc->selectSingleNode(L"//a:k[@name='3']/@name")->get_nodeType(), NODE_ATTRIBUTE);
    // A valid query that finds nothing gives a null pointer. Only a query that can't be evaluated
    // to nodes throws, as the next two do: count() yields a number, and the other doesn't parse.
    EXPECT_FALSE(doc->selectSingleNode(L"//a:k[@name='9']"));
    EXPECT_EQ(ErrorOf([&] { doc->selectNodes(L"count(//a:k)"); }), E_FAIL) << "not a node set";
    EXPECT_EQ(ErrorOf([&] { doc->selectNodes(L"//[["); }), E_FAIL);
    // Both quote styles were accepted in the value set above; a URI without quotes is refused, and
    // so is a property name that isn't known.
    EXPECT_EQ(ErrorOf([&] { doc->setProperty(L"SelectionNamespaces", L"xmlns:x=unquoted"); }), E_INVALIDARG);
    EXPECT_EQ(ErrorOf([&] { doc->setProperty(L"NoSuchProperty", L"x"); }), E_INVALIDARG);

    // Namespace declarations count among the attributes.
    IXMLDOMNamedNodeMapPtr attributes = doc->get_documentElement()->get_attributes();
    // The root has no ordinary attributes, so the 2 are xmlns and xmlns:b.
    EXPECT_EQ(attributes->get_length(), 2);
    EXPECT_EQ(attributes->getNamedItem(L"xmlns:b")->get_text(), L"urn:b");
}

// Elements made apart in a namespace declare it once they hang below an
// element that has it in scope; one of another namespace keeps its own.
TEST(XmlDom, AppendedElementsDeclareTheirNamespaceOnce) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    auto make = [&](const wchar_t* name, const wchar_t* uri) {
        return IXMLDOMElementPtr(doc->createNode(NODE_ELEMENT, name, uri));
    };
    IXMLDOMElementPtr root = make(L"set", L"urn:a");
    IXMLDOMElementPtr child = make(L"seq", L"urn:a");
    // The inner set is hung below seq while seq is still apart from root. Appending seq afterwards
    // must therefore settle the declarations of the whole subtree, not just of the node appended.
    child->appendChild(make(L"set", L"urn:a"));
    root->appendChild(child);
    root->appendChild(make(L"el", L"urn:b"));
    doc->appendChild(root);
    // Only the outer set declares urn:a; seq and the inner set have it in scope. The el element is
    // in urn:b and has to declare that itself.
    EXPECT_EQ(doc->get_documentElement()->get_xml(),
              L"<set xmlns=\"urn:a\"><seq><set/></seq><el xmlns=\"urn:b\"/></set>");
    // The text alone could look right while the nodes had lost their namespace, so the live tree
    // is queried as well.
    doc->setProperty(L"SelectionNamespaces", L"xmlns:a='urn:a'");
    EXPECT_EQ(doc->selectNodes(L"/a:set/a:seq/a:set")->get_length(), 1);
}

// Elements of no namespace below a default namespace say so (xmlns=""), so
// that the text read back holds the same tree; without a default namespace
// above them nothing is added.
TEST(XmlDom, ElementsOfNoNamespaceUndeclareAnInheritedDefault) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr op = doc->createNode(NODE_ELEMENT, L"op", L"urn:op");
    doc->appendChild(op);
    op->appendChild(doc->createElement(L"in0"));
    IXMLDOMElementPtr group = doc->createElement(L"group");
    group->appendChild(doc->createElement(L"item"));
    // This element is in urn:op but sits below group, which has no namespace. Once group says
    // xmlns="", the outer default no longer reaches it.
    group->appendChild(doc->createNode(NODE_ELEMENT, L"own", L"urn:op"));
    op->appendChild(group);
    IXMLDOMElementPtr plain = doc->createElement(L"plain");
    plain->appendChild(doc->createElement(L"leaf"));
    // Never appended below op, so there is no default namespace to undo and no xmlns="" appears.
    EXPECT_EQ(Xml(plain), "<plain><leaf/></plain>");
    // The group element undeclares the default once for itself and item, which adds nothing of its
    // own; own then declares urn:op again.
    EXPECT_EQ(Xml(op), "<op xmlns=\"urn:op\"><in0 xmlns=\"\"/><group xmlns=\"\"><item/><own xmlns=\"urn:op\"/></group></op>");
    // Reading the text back proves the point of the empty declarations: without them in0, group
    // and item would come back in urn:op, and the unprefixed steps below would not find them.
    IXMLDOMDocument2Ptr back = Parse(doc->get_xml());
    back->setProperty(L"SelectionNamespaces", L"xmlns:o='urn:op'");
    EXPECT_TRUE(back->selectSingleNode(L"/o:op/in0"));
    EXPECT_TRUE(back->selectSingleNode(L"/o:op/group/item"));
    EXPECT_TRUE(back->selectSingleNode(L"/o:op/group/o:own"));
}

TEST(XmlDom, EditsKeepHeldNodesAlive) {
    IXMLDOMDocument2Ptr doc = Parse(L"<r><a><b>x</b></a><c/></r>");
    IXMLDOMElementPtr root = doc->get_documentElement();
    IXMLDOMNodePtr b = root->selectSingleNode(L"a/b");
    // A second hold, one level below b, so that the later replacement of b's text is watched too.
    IXMLDOMNodePtr bText = b->get_firstChild();

    root->removeChild(root->selectSingleNode(L"a")); // a goes, b still held inside it
    EXPECT_EQ(Xml(b), "<b>x</b>");
    root->put_text(L"plain"); // c goes; nothing holds it
    EXPECT_EQ(Xml(root), "<r>plain</r>");
    // Setting the text replaces the children instead of changing the text node in place, so the
    // held node keeps "x" and ends up without a parent.
    b->put_text(L"y"); // the held text node leaves b
    EXPECT_EQ(bText->get_text(), L"x");
    EXPECT_FALSE(bText->get_parentNode());

    root->appendChild(b); // out of the detached a, into the tree
    EXPECT_EQ(Xml(root), "<r>plain<b>y</b></r>");
    EXPECT_EQ(b->get_parentNode()->get_nodeName(), L"r");

    // The deep copy shares no nodes with root: taking b out of root afterwards leaves the copy's
    // own b where it was.
    IXMLDOMNodePtr copy = root->cloneNode(true);
    root->removeChild(b);
    EXPECT_EQ(Xml(copy), "<r>plain<b>y</b></r>");

    // Attributes: replaced, removed, held.
    IXMLDOMElementPtr e = doc->createElement(L"e");
    e->setAttribute(L"v", L"1 & <2>");
    IXMLDOMNodePtr held = e->get_attributes()->getNamedItem(L"v");
    // Setting an attribute that exists changes the value of the same node, so the held pointer
    // sees 3. Unlike this, setNamedItem below puts another node in its place, and the held one
    // stays at 3 while the element shows 4.
    e->setAttribute(L"v", L"3");
    EXPECT_EQ(held->get_text(), L"3");
    IXMLDOMAttributePtr other = doc->createAttribute(L"v");
    other->put_value(L"4");
    e->get_attributes()->setNamedItem(other);
    EXPECT_EQ(held->get_text(), L"3") << "the replaced attribute lives on while held";
    EXPECT_EQ(Xml(e), "<e v=\"4\"/>");
    // The attribute now in the element is other. Removing it by name detaches it, but the pointer
    // held here keeps it and its value alive.
    e->removeAttribute(L"v");
    EXPECT_EQ(other->get_text(), L"4");
}

TEST(XmlDom, RefusesImpossibleTrees) {
    IXMLDOMDocument2Ptr doc = Parse(L"<r><a/></r>");
    IXMLDOMElementPtr root = doc->get_documentElement();
    IXMLDOMNodePtr a = root->get_firstChild();
    // The root contains a, so this append would close a cycle.
    EXPECT_EQ(ErrorOf([&] { a->appendChild(root); }), E_FAIL) << "below itself";
    // A document has one root element, and text can't stand beside it; both appends are refused
    // while r is in place.
    EXPECT_EQ(ErrorOf([&] { doc->appendChild(doc->createElement(L"second")); }), E_FAIL);
    EXPECT_EQ(ErrorOf([&] { doc->appendChild(doc->createTextNode(L"t")); }), E_FAIL);
    // The new element was never a child of root, which counts as a wrong argument rather than a
    // failed operation.
    EXPECT_EQ(ErrorOf([&] { root->removeChild(doc->createElement(L"x")); }), E_INVALIDARG);
    // The a element is empty, so get_firstChild gives a null pointer; calling through it throws
    // E_POINTER.
    EXPECT_EQ(ErrorOf([&] { a->get_firstChild()->get_nodeName(); }), E_POINTER);
    // An XML name can't start with a digit.
    EXPECT_EQ(ErrorOf([&] { doc->createElement(L"1bad"); }), E_FAIL);
    // None of the refused edits may leave a trace in the tree.
    EXPECT_EQ(Xml(doc), "<r><a/></r>");
}

TEST(XmlDom, NodesMoveBetweenDocumentsAsCopies) {
    IXMLDOMDocument2Ptr from = Parse(L"<r xmlns:p='urn:p'><p:a>1</p:a></r>");
    // The target is free-threaded and the source isn't, so the class ID checked below tells which
    // of the two documents owns the placed node.
    IXMLDOMDocument2Ptr to = NewDocument(true);
    IXMLDOMNodePtr placed = to->appendChild(from->get_documentElement()->get_firstChild());
    // The prefix p was declared on r, which stays behind, so the copy has to carry the declaration
    // itself.
    EXPECT_EQ(Xml(to), "<p:a xmlns:p=\"urn:p\">1</p:a>");
    EXPECT_EQ(placed->get_ownerDocument()->GetClassID(), CLSID_FreeThreadedDOMDocument_Text);
    EXPECT_EQ(Xml(from), "<r xmlns:p=\"urn:p\"><p:a>1</p:a></r>");
}

TEST(XmlDom, SavesWholeAndReadableByXmllint) {
    NTest::CTempDir dir;
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr root = doc->createElement(L"registry");
    doc->appendChild(root);
    IXMLDOMElementPtr line = doc->createElement(L"line");
    // The sequence ]]> ends a CDATA section, so this text can't be written as a single section.
    // The letters beyond ASCII test the encoding of the saved file in the same go.
    line->appendChild(doc->createCDATASection(L"a]]>b <&> \u00e9\u4e2d"));
    root->appendChild(line);
    root->setAttribute(L"q", L"\"'<&>");
    const CString path = CString::FromUtf8(dir / "out.xml");
    doc->save(path);
    EXPECT_EQ(NTest::Run("xmllint --noout '" + dir / "out.xml" + "' 2>&1"), 0);
    // The directory began empty, so anything besides out.xml would be a leftover of the save.
    EXPECT_EQ(NTest::ListDir(dir.Path()), std::vector<std::string>{"out.xml"}) << "no temporary file left";

    IXMLDOMDocument2Ptr back = NewDocument();
    ASSERT_TRUE(back->load(path));
    // The text has to come back joined and unchanged, however many sections it was written in.
    EXPECT_EQ(back->selectSingleNode(L"/registry/line")->get_text(), L"a]]>b <&> \u00e9\u4e2d");
    CString q;
    EXPECT_TRUE(IXMLDOMElementPtr(back->get_documentElement())->getAttribute(L"q", &q));
    EXPECT_EQ(q, L"\"'<&>");

    // The directories don't exist. The save must report that by throwing; which code it uses is
    // left open.
    EXPECT_NE(ErrorOf([&] { doc->save(CString::FromUtf8(dir / "no/such/dir/x.xml")); }), S_OK);
}

TEST(XmlDom, TransformIndentsAndWritesCData) {
    IXMLDOMDocument2Ptr source = Parse(L"<r><t>a&lt;b</t><u>c</u></r>");
    // The template copies every node and attribute as it is, so the indentation and the CDATA
    // around the text of t come from xsl:output alone. The u element isn't listed there and keeps
    // plain text.
    IXMLDOMDocument2Ptr style =
        Parse(L"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              L"<xsl:output method='xml' indent='yes' encoding='UTF-8' cdata-section-elements='t'/>"
              L"<xsl:template match='/|@*|node()'><xsl:copy><xsl:apply-templates select='@*|node()'/></xsl:copy>"
              L"</xsl:template></xsl:stylesheet>");
    IXMLDOMDocument2Ptr out = NewDocument();
    source->get_documentElement()->transformNodeToObject(style, out);
    EXPECT_EQ(Xml(out), "<r>\n  <t><![CDATA[a<b]]></t>\n  <u>c</u>\n</r>");

    IXMLDOMDocument2Ptr bad = Parse(L"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                    L"<xsl:template match='[['>x</xsl:template></xsl:stylesheet>");
    // The match pattern isn't valid XPath. The stylesheet is well-formed XML, so Parse accepts it
    // and the error comes only with the transform.
    EXPECT_EQ(ErrorOf([&] { source->transformNodeToObject(bad, out); }), E_FAIL);

    // A result without an element leaves the output empty, with the reason.
    IXMLDOMDocument2Ptr text = Parse(L"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                     L"<xsl:output method='text'/><xsl:template match='/'>x</xsl:template>"
                                     L"</xsl:stylesheet>");
    // Nothing is thrown here, unlike with the bad stylesheet: the transform itself works, but its
    // result "x" can't form a document, which the output reports through its parse error.
    source->transformNodeToObject(text, out);
    EXPECT_FALSE(out->get_documentElement());
    EXPECT_NE(out->get_parseError()->get_errorCode(), S_OK);
}

TEST(XmlDom, SchemaVerdictsMatchXmllint) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "s.xsd",
                     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t' "
                     "xmlns='urn:t' elementFormDefault='qualified'>"
                     "<xs:element name='r'><xs:complexType><xs:sequence>"
                     "<xs:element name='n' type='xs:int' maxOccurs='2'/></xs:sequence>"
                     "<xs:attribute name='id' type='xs:string' use='required'/></xs:complexType></xs:element>"
                     "</xs:schema>");
    IXMLDOMSchemaCollectionPtr schemas;
    ASSERT_EQ(NPlat::CreateSchemaCollection(&schemas), S_OK);
    schemas->add(L"urn:t", CString::FromUtf8(dir / "s.xsd"));
    EXPECT_EQ(schemas->get_length(), 1);
    EXPECT_EQ(schemas->get_namespaceURI(0), L"urn:t");

    // The first two samples are valid. The others each break one rule: id is missing, x is no int,
    // a third n exceeds maxOccurs, and m isn't declared.
    const std::vector<std::string> samples = {
        "<r xmlns='urn:t' id='a'><n>1</n></r>",
        "<r xmlns='urn:t' id='a'><n>1</n><n>2</n></r>",
        "<r xmlns='urn:t'><n>1</n></r>",
        "<r xmlns='urn:t' id='a'><n>x</n></r>",
        "<r xmlns='urn:t' id='a'><n>1</n><n>2</n><n>3</n></r>",
        "<r xmlns='urn:t' id='a'><m>1</m></r>",
    };
    int valid = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::string file = dir / ("doc" + std::to_string(i) + ".xml");
        NTest::WriteFile(file, samples[i]);
        // The exit status is the verdict: 0 means valid, anything else counts as refused.
        const bool xmllint =
            NTest::Run("xmllint --noout --schema '" + dir / "s.xsd" + "' '" + file + "' 2>/dev/null") == 0;
        IXMLDOMDocument2Ptr doc = NewDocument();
        doc->put_validateOnParse(true);
        doc->putref_schemas(schemas);
        const bool ours = doc->load(CString::FromUtf8(file));
        EXPECT_EQ(ours, xmllint) << samples[i] << ": " << doc->get_parseError()->get_reason().ToUtf8();
        if (!ours) {
            EXPECT_EQ(doc->get_parseError()->get_line(), 1);
        }
        valid += ours ? 1 : 0;
        // The refused samples break only the schema, so with validation off the same document
        // object must load them all.
        doc->put_validateOnParse(false);
        EXPECT_TRUE(doc->load(CString::FromUtf8(file))) << "well-formed without validation";
    }
    // Agreement alone would also hold if both sides refused everything; the count rules that out.
    EXPECT_EQ(valid, 2);

    // An element declaration at the top of a schema needs a name, so this file is well-formed XML
    // but no usable schema.
    NTest::WriteFile(dir / "broken.xsd",
                     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element/></xs:schema>");
    EXPECT_NE(ErrorOf([&] { schemas->add(L"urn:b", CString::FromUtf8(dir / "broken.xsd")); }), S_OK);
    EXPECT_NE(ErrorOf([&] { schemas->add(L"urn:m", CString::FromUtf8(dir / "missing.xsd")); }), S_OK);
    // Neither failed add may leave an entry behind; urn:t is still the only one.
    EXPECT_EQ(schemas->get_length(), 1);
}

TEST(XmlDom, FreeThreadedDocumentTakesConcurrentEdits) {
    IXMLDOMDocument2Ptr doc = NewDocument(true);
    ASSERT_TRUE(doc->loadXML(L"<r/>"));
    IXMLDOMElementPtr root = doc->get_documentElement();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread appends 200 elements and removes its own again at odd i, so 100 stay.
            // The query runs while other threads edit the tree; its result doesn't matter, only
            // that it gets through.
            for (int i = 0; i < 200; ++i) {
                IXMLDOMElementPtr e = doc->createElement(L"e");
                e->setAttribute(L"t", CString(static_cast<wchar_t>(L'0' + t)));
                root->appendChild(e);
                if (i % 2) root->removeChild(e);
                doc->selectNodes(L"/r/e");
            }
        });
    for (auto& t : threads) t.join();
    // Four threads with 100 remaining elements each make 400; a lost or doubled edit would change
    // the sum.
    EXPECT_EQ(root->get_childNodes()->get_length(), 400);

    // Copies crossing between two documents in both directions at once.
    IXMLDOMDocument2Ptr other = NewDocument(true);
    ASSERT_TRUE(other->loadXML(L"<o><e t='x'/></o>"));
    IXMLDOMElementPtr otherRoot = other->get_documentElement();
    // Each append involves both documents, and the two loops use them in opposite roles, so locks
    // taken in a fixed source-then-target order could deadlock here. Both sides only add at the
    // end, so the first children stay in place.
    std::thread there([&] {
        for (int i = 0; i < 100; ++i) otherRoot->appendChild(root->get_firstChild());
    });
    for (int i = 0; i < 100; ++i) root->appendChild(otherRoot->get_firstChild());
    there.join();
    // Nodes cross as copies, so neither side loses any: 1 + 100 here and 400 + 100 in the first
    // document.
    EXPECT_EQ(otherRoot->get_childNodes()->get_length(), 101);
    EXPECT_EQ(root->get_childNodes()->get_length(), 500);
}

} // namespace
