#pragma once
// InfectionLair: a settlement that an infection zone takes as its lair. It
// has the settlement's reserve, parts and locations and spawns nothing by
// itself.
#include "Server/Objects/Settlement.h"

class InfectionLairPrototypeInfo : public SettlementPrototypeInfo
{
public:
    // The settlement's keys; the body is the lair's box.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
};

class InfectionLair : public Settlement
{
    DECLARE_RTCLASS(InfectionLair)
public:
    explicit InfectionLair(const InfectionLairPrototypeInfo* info);
    ~InfectionLair() override;
    Object* Clone() override;
    InfectionLairPrototypeInfo* GetPrototypeInfo() const override;
};
