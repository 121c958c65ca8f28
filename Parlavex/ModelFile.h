#pragma once
// Opening the editor's files through the kernel's data sources.
#include "core/stringqel.h"

class FileProxy;
class XmlDocument;

// A file object open for reading or writing, or null; the caller closes and
// deletes it (or hands it to FinishWrite).
FileProxy* OpenModelFile(const CStr& name, int mode);
// Reads and parses an open file and closes it; null with the parser's
// description in error.
XmlDocument* ParseModelFile(FileProxy* file, CStr& error);
// Prints the document into a file opened for writing, closes and deletes
// the file. The target is replaced only when every write and the close
// succeeded; false leaves the old file as it was.
bool FinishWrite(FileProxy* file, XmlDocument* doc);
