#!/usr/bin/env python3
"""A stand-in of the enterprise archive's locking web service on loopback.

Keeps locks per study and host, answers the five SOAP requests, and writes
one line per request to the journal: the operation and the texts of its
leaf elements as JSON, so that tests see what arrived. With LOCKING_BODIES
naming a folder, each request's body is also kept there as it came, in
files 001.xml, 002.xml ... The service's namespace is LOCKING_NAMESPACE, by
default the one the workstation uses when its settings name none.

usage: lockingservice.py PORT JOURNAL ARCHIVE_AE ARCHIVE_ID [STUDY:TYPE:HOST:USER ...]
"""
import json
import os
import sys
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, HTTPServer

SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
NS = os.environ.get("LOCKING_NAMESPACE", "Orvantis.Nubrion.Marnholm")
BODIES = os.environ.get("LOCKING_BODIES")
received = 0

port, journal, archive_ae, archive_id = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
locks = {}  # study -> (type, host, user)
for seed in sys.argv[5:]:
    study, kind, host, user = seed.split(":")
    locks[study] = (kind, host, user)


def leaves(element, prefix=""):
    out = {}
    for child in element:
        name = prefix + child.tag.split("}")[-1]
        if len(child):
            out.update(leaves(child, name + "/"))
        else:
            out[name] = child.text or ""
    return out


def envelope(body):
    return ("<?xml version='1.0' encoding='utf-8'?><soap:Envelope xmlns:soap='%s'><soap:Body>%s"
            "</soap:Body></soap:Envelope>" % (SOAP, body))


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;")


def answer(operation, fields):
    host = fields.get("clientInfo/HostName", "")
    user = fields.get("clientInfo/UserName", "")
    study = fields.get("lockEntity/Id", "")
    if operation == "VerifyArchive":
        ok = fields.get("archiveInfo/AeTitle") == archive_ae and fields.get("archiveInfo/Id") == archive_id
        return "<VerifyArchiveResponse xmlns='%s'><VerifyArchiveResult>%s</VerifyArchiveResult>" \
               "</VerifyArchiveResponse>" % (NS, "true" if ok else "false")
    if operation == "Lock":
        held = locks.get(study)
        if held and held[1] != host:
            return ("<LockResponse xmlns='%s'><LockResult><Success>false</Success><LockType>%s</LockType>"
                    "<OleDateTime>45000.5</OleDateTime><LockOwner><UserName>%s</UserName><HostName>%s</HostName>"
                    "</LockOwner><ErrorMessage>Study is locked</ErrorMessage></LockResult></LockResponse>"
                    % (NS, held[0], escape(held[2]), escape(held[1])))
        locks[study] = (fields.get("lockType", ""), host, user)
        return ("<LockResponse xmlns='%s'><LockResult><Success>true</Success><LockType>%s</LockType>"
                "<OleDateTime>45000.5</OleDateTime></LockResult></LockResponse>"
                % (NS, escape(fields.get("lockType", ""))))
    if operation == "Unlock":
        held = locks.get(study)
        ok = bool(held) and held[1] == host
        if ok:
            del locks[study]
        return "<UnlockResponse xmlns='%s'><UnlockResult>%s</UnlockResult></UnlockResponse>" % (
            NS, "true" if ok else "false")
    if operation == "RetrieveLockType":
        held = locks.get(study)
        return ("<RetrieveLockTypeResponse xmlns='%s'><RetrieveLockTypeResult>%s</RetrieveLockTypeResult>"
                "</RetrieveLockTypeResponse>" % (NS, held[0] if held else "None"))
    if operation == "ReleaseAllLocksByHost":
        for key in [k for k, v in locks.items() if v[1] == host]:
            del locks[key]
        return "<ReleaseAllLocksByHostResponse xmlns='%s'/>" % NS
    return None


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        if self.path != "/services/LockingService":
            self.send_error(404)
            return
        global received
        data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        received += 1
        if BODIES:
            with open(os.path.join(BODIES, "%03d.xml" % received), "wb") as out:
                out.write(data)
        reply, status = None, 200
        try:
            root = ET.fromstring(data)
            body = root.find("{%s}Body" % SOAP)
            operation_element = body[0]
            namespace, operation = operation_element.tag[1:].split("}")
            if namespace != NS:
                raise ValueError("operation outside the service's namespace: " + namespace)
            fields = leaves(operation_element)
            with open(journal, "a") as out:
                out.write(json.dumps({"operation": operation, "fields": fields,
                                      "soapAction": self.headers.get("SOAPAction")}) + "\n")
            reply = answer(operation, fields)
        except Exception as error:  # the client sees a SOAP fault
            reply = None
            fault = escape(str(error))
        if reply is None:
            status = 500
            reply = "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>%s</faultstring></soap:Fault>" % (
                locals().get("fault", "unknown operation"))
        text = envelope(reply).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)

    def log_message(self, *args):
        pass


HTTPServer(("127.0.0.1", port), Handler).serve_forever()
