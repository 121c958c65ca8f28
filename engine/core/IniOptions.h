#pragma once
// IniOptions: named values in sections, kept in an XML document with root
// "Ini", elements "Section" and "Key" (each with attribute "name") and the
// value as the key's text. Made by Kernel::CreateOptions with count 0.
// Section and key names match byte for byte. Texts answered by GetString
// stay valid until the options change or go.
#include "core/Xml.h"
#include "core/stringqel.h"

class IniOptions : public RefCounted
{
public:
    IniOptions();
    ~IniOptions() override;

    virtual bool LoadFromFile(FileObject* file);
    virtual bool SaveToFile(FileObject* file);
    virtual const char* GetErrorText();
    // The empty text when there is no value.
    virtual const char* GetString(const CStr& section, const CStr& key);
    // atoi of the value (0 when missing).
    virtual int GetInt(const CStr& section, const CStr& key);
    // "%x" of the value; 0 when missing or not hexadecimal.
    virtual unsigned GetHex(const CStr& section, const CStr& key);
    // "%f" of the value; 0 when missing or not a number.
    virtual float GetFloat(const CStr& section, const CStr& key);
    virtual void SetString(const CStr& section, const CStr& key, const CStr& value);
    // Stored as "%d".
    virtual void SetInt(const CStr& section, const CStr& key, int value);
    // Stored as "%.3f".
    virtual void SetFloat(const CStr& section, const CStr& key, float value);

    XmlDocument* GetDocument() const { return m_document; }

private:
    // The key element and its text node; either may come back null.
    void Find(const CStr& section, const CStr& key, XmlNode* sectionOut, XmlNode* keyOut, XmlNode* textOut);

    XmlDocument* m_document;
};
