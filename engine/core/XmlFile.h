#pragma once
// Small helpers over the XML object model: typed attribute readers, reading
// a whole file through the data sources, and writing a document so that the
// target is never left half written.
//
// The readers answer false, and leave the out value as it was, when the node
// is empty, the attribute is missing or its text is not of the type asked.
// ReadXmlFile and WriteXmlFile do not log: they hand their reason back in
// the error text, and the caller reports it.
#include "core/Xml.h"
#include "core/stringqel.h"

#include <cstdint>

bool XmlGetAttributeString(CStr& out, XmlNode* node, const char* name);
// The attribute's text, or fallback when the node is empty or the attribute
// is missing: for readers to whom a missing attribute is an empty one.
const char* XmlAttributeText(XmlNode* node, const char* name, const char* fallback = "");
// "true", "1", "yes", "yeah", "yep" / "false", "0", "no", "nope", "none",
// without regard to case.
bool XmlGetAttributeBool(bool& out, XmlNode* node, const char* name);
// A signed decimal number after optional white space; digits followed by
// other characters give the number of the digits; out of range saturates.
bool XmlGetAttributeInt64(int64_t& out, XmlNode* node, const char* name);

enum XmlFileResult
{
    XML_FILE_READ,
    XML_FILE_NOT_OPENED,
    XML_FILE_NOT_PARSED,
};

// Opens name through the data sources and parses it. Read: doc is a new
// document (count 0). Otherwise doc is null; for a file that does not parse
// parserError (when given) holds the parser's error text, empty when it
// gave none and "out of memory" when no document could be made. For callers
// whose messages tell the two failures apart.
XmlFileResult LoadXmlFile(const char* name, XmlDocument*& doc, CStr* parserError = nullptr);

// A new document (count 0) holding the parsed file, or null with the
// reason in error (when given).
XmlDocument* ReadXmlFile(const char* name, CStr* error = nullptr);

// 1 on success (error untouched), 0 with the reason in error. The document
// goes into a temporary file beside the target, which replaces the target
// in one step once it is complete; on failure the target keeps its old
// content and no temporary file is left.
int WriteXmlFile(const char* target, XmlDocument* document, CStr& error);
