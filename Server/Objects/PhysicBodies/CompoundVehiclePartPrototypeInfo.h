#pragma once
// CompoundVehiclePartPrototypeInfo: a vehicle part made of named sub-parts,
// each of a prototype of its own ("Part" children: "id" the name,
// "Prototype" the prototype). Names order byte by byte (upper case first);
// a later description of a name replaces the earlier one.
//
// Sub-part names become element names in saved files, so a name that is
// not a valid element name is refused with a level-24 line.
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

#include <map>

struct SubPartDescription
{
    int PrototypeId = -1;  // resolved once every prototype is loaded
    CStr PrototypeName;
    int Index = 0;         // position of its "Part" element, from 0
};

class CompoundVehiclePartPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    typedef std::map<CStr, SubPartDescription, std::less<CStr>,
                     KernelAllocator<std::pair<const CStr, SubPartDescription>>>
        DescriptionMap;

    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Each description's prototype id by its name.
    void PostLoad() override;

    // Whether the name can stand as an XML element name.
    static bool IsValidPartName(const CStr& name);

    DescriptionMap m_partsDescription;
};
