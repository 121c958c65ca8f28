// The role's and the tactic's run-time readers on arbitrary text: the
// input's first "Role" element is read as the run-time element of a test
// role (of the fixture prototype its "Prototype" names, else "roleA"; the
// seven roles' prototypes are there too, with their own run-time keys), its
// first "Tactic" element as that of a tactic with roles (likewise, else
// "rolesMovers"; its "Against" picks vehicle, team or object). The tactic
// is taken up by a team of three fake vehicles against an enemy vehicle,
// team or object, the role is given to the first vehicle, and 100 frames
// run the roles, the movers and the container; the role is saved. Nothing
// may crash or trip a sanitizer, and the container must stay consistent.
//
// The ids of the fixture's objects change from input to input, so the
// texts "$car0", "$car1", "$enemy", "$enemyTeam", "$team" and "$rock" in
// the input are replaced by the ids of this run before it is read.
#include "../Server/Roles/SevenRolesTestSupport.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void CheckRoleFuzz(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

ref_ptr<XmlNode> FirstRoleFuzzElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

std::string ReplaceAll(std::string text, const std::string& token, const std::string& value)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

const char* PrototypeOr(XmlNode* element, const char* fallback)
{
    const char* name = element ? element->GetAttribute("Prototype") : nullptr;
    return name && G_PROTOTYPE_MANAGER->FindPrototypeInfo(CStr(name)) ? name : fallback;
}

struct RoleFuzzScene
{
    Team* team = nullptr;
    std::vector<test::RoleTestVehicle*> cars;
    test::RoleTestVehicle* enemy = nullptr;
    Team* enemyTeam = nullptr;
    Obj* rock = nullptr;
};

RoleFuzzScene BuildScene(test::RoleLevel& level)
{
    RoleFuzzScene scene;
    scene.team = level.NewTeam("plainTeam");
    for (int i = 0; i < 3; ++i)
        scene.cars.push_back(level.NewCar(scene.team, ("v" + std::to_string(i)).c_str(), CVector(float(i) * 10, 0, 0)));
    scene.enemyTeam = level.NewTeam("plainTeam", test::RoleLevel::kEnemy);
    scene.enemy = level.NewCar(scene.enemyTeam, "enemy", CVector(0, 0, 100), test::RoleLevel::kEnemy);
    scene.enemy->velocity = CVector(6, 0, 1);
    scene.rock = level.Make("rock", "rock");
    if (PhysicObj* rock = dynamic_cast<PhysicObj*>(scene.rock))
        rock->SetPosition(CVector(-40, 0, 60));
    return scene;
}

std::string WithIds(const std::string& text, const RoleFuzzScene& scene)
{
    std::string out = text;
    const std::pair<const char*, const Obj*> tokens[] = {
        {"$car0", scene.cars[0]}, {"$car1", scene.cars[1]}, {"$enemyTeam", scene.enemyTeam},
        {"$enemy", scene.enemy},  {"$team", scene.team},    {"$rock", scene.rock},
    };
    for (const auto& token : tokens)
        out = ReplaceAll(out, token.first, token.second ? std::to_string(token.second->GetId()) : "-1");
    return out;
}

void ExerciseRoles(test::RoleLevel& level, const RoleFuzzScene& scene, XmlDocument* doc)
{
    ref_ptr<XmlNode> tacticElement = FirstRoleFuzzElement(doc, "Tactic");
    ref_ptr<XmlNode> roleElement = FirstRoleFuzzElement(doc, "Role");
    TeamTacticWithRoles* tactic = level.NewTactic(PrototypeOr(tacticElement.get(), "rolesMovers"));
    CheckRoleFuzz(tactic != nullptr, "the fixture tactic was not made");
    const CStr against(tacticElement ? tacticElement->GetAttribute("Against") : nullptr);
    if (tacticElement)
        tactic->LoadRuntimeFromXML(doc, tacticElement.get());
    scene.team->SetTactic(tactic);
    if (against == "team")
        tactic->ApplyAgainstTeam(scene.team, scene.enemyTeam);
    else if (against == "object")
        tactic->ApplyAgainstObject(scene.team, scene.rock);
    else
        tactic->ApplyAgainstVehicle(scene.team, scene.enemy);

    VehicleRole* role = level.Make<VehicleRole>(PrototypeOr(roleElement.get(), "roleA"));
    CheckRoleFuzz(role != nullptr, "the fixture role was not made");
    if (roleElement)
        role->LoadRuntimeFromXML(doc, roleElement.get());
    scene.cars[0]->SetRole(role);
    const int roleId = role->GetId();

    for (int frame = 0; frame < 100; ++frame)
    {
        g_AIManager->m_frameTime = 0.1f;
        scene.enemy->SetPosition(scene.enemy->GetPosition() + scene.enemy->velocity * 0.1f);
        for (test::RoleTestVehicle* car : scene.cars)
            if (VehicleRole* current = dynamic_cast<VehicleRole*>(car->GetRole()))
                current->Update(0.1f, car);
        TeamTacticWithRoles::PositionList positions;
        TeamTacticWithRoles::GetRoleTargetPositions(scene.team, positions);
        CheckRoleFuzz(positions.size() <= scene.cars.size(), "more target positions than vehicles");
        theObjects->Update(0.1f, 0, false);
        theObjects->ProcessQueues();
    }
    if (Obj* kept = theObjects->GetEntityByObjId(roleId))
    {
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(out->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        out->AppendChild(element.get());
        kept->SaveRuntimeToXML(out.get(), element.get());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::SevenRolesLevel* level = nullptr;
    if (!level)
    {
        level = new test::SevenRolesLevel;
        CheckRoleFuzz(level->PrototypeId("rolesMovers") >= 0, "the fixture prototypes did not load");
    }
    test::RoleScores().scores = {{"flanker", {{"v0", 3}}}, {"eighter", {{"v1", 3}}}, {"phaser", {{"v2", 3}}}};
    const RoleFuzzScene scene = BuildScene(*level);
    const std::string& path = FuzzFile("role-state");
    WriteFuzzFile(path, WithIds(std::string(reinterpret_cast<const char*>(data), size), scene));
    if (ref_ptr<XmlDocument> doc = ReadFuzzDocument(path))
        ExerciseRoles(*level, scene, doc.get());
    theObjects->RemoveAllObjects(true);
    CheckRoleFuzz(theObjects->Validate(), "the container is inconsistent");
    level->events.Init();
    test::RoleScores().calls.clear();
    std::remove(path.c_str());
    return 0;
}
