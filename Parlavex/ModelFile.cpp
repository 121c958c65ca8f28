/*
 * Wraps the reading and writing of XML files so that a saver builds its document first and prints
 * it last. A save runs BeginModelSave, fills the root, then calls EndModelSave, which prints
 * through FinishWrite; when no document can be started, AbandonWrite gives the file up. For
 * loading, OpenModelFile is followed by ParseModelFile, which closes the file but leaves deleting
 * it to the caller.
 */
#include "ModelFile.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "file/FileObject.h"

FileProxy* OpenModelFile(const CStr& name, int mode)
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file)
        return nullptr;
    if (!sources->OpenFile(file, name.c_str(), mode))
    {
        delete file;
        return nullptr;
    }
    return file;
}

XmlDocument* ParseModelFile(FileProxy* file, CStr& error)
{
    XmlDocument* doc = g_Kernel->NewXmlDocument();
    if (!doc)
    {
        error = "out of memory";
        file->Close();
        return nullptr;
    }
    bool parsed = doc->LoadFromFile(file);
    file->Close();
    if (!parsed)
    {
        const char* text = doc->GetErrorText();
        error = text ? text : "";
        // The pair frees a document that no ref_ptr holds yet. The error text is copied before it,
        // because the text comes from the document.
        doc->AddRef();
        doc->Release();
        return nullptr;
    }
    return doc;
}

bool FinishWrite(FileProxy* file, XmlDocument* doc)
{
    bool written = doc->SaveToFile(file);
    // Discard has to come before Close, so that closing does not put a partly printed document in
    // the target's place.
    if (!written)
        file->Discard();
    bool closed = file->Close() == 0;
    delete file;
    return written && closed;
}

void AbandonWrite(FileProxy* file)
{
    file->Discard();
    file->Close();
    delete file;
}

bool NewModelDocument(const char* rootName, ref_ptr<XmlDocument>& doc, ref_ptr<XmlNode>& root)
{
    doc = ref_ptr<XmlDocument>(g_Kernel->NewXmlDocument());
    root = ref_ptr<XmlNode>(doc ? doc->CreateNode(XML_NODE_ELEMENT, rootName) : nullptr);
    return doc && root && doc->AppendChild(root.get());
}

FileProxy* BeginModelSave(const CStr& fileName, const char* rootName, const char* method, const char* owner,
                          ref_ptr<XmlDocument>& doc, ref_ptr<XmlNode>& root)
{
    if (fileName.empty())
    {
        KLOG(LOG_LEVEL_INFO, CStr(method) + " error - empty file name");
        return nullptr;
    }
    FileProxy* file = OpenModelFile(fileName, FILE_MODE_WRITE);
    if (!file)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Can't open file ") + fileName + " for write.");
        return nullptr;
    }
    if (!NewModelDocument(rootName, doc, root))
    {
        AbandonWrite(file);
        KLOG(LOG_LEVEL_INFO, CStr(owner) + ": errors occured while saving to file " + fileName);
        return nullptr;
    }
    return file;
}

bool EndModelSave(FileProxy* file, XmlDocument* doc, bool result, const CStr& fileName, const char* method,
                  const char* owner)
{
    // A false result is logged but does not stop the write: what could be built is still printed,
    // and false is returned at the end even when the file was written.
    if (result)
        KLOG(LOG_LEVEL_INFO, CStr(owner) + ": was saved successfull to file " + fileName);
    else
        KLOG(LOG_LEVEL_INFO, CStr(owner) + ": errors occured while saving to file " + fileName);
    if (!FinishWrite(file, doc))
    {
        KLOG(LOG_LEVEL_INFO, CStr(method) + " error - cannot write file " + fileName + "; it keeps its old content");
        return false;
    }
    return result;
}
