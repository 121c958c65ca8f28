// The shell base: its price, its gun, carrier and gun prototype with their
// run-time state, the filter that spares its shooter, and its continuous
// hit test along its ray.
#include "ShellHitTestSupport.h"
#include "SimpleObjTestSupport.h"

#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/DynamicScene.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using test::TestShellObj;
using test::TestSimple;

// Adds shells to the simple objects' fixture. Run-time state reaches a shell through XML elements
// that all hang in one document, which lives as long as the test.
class ShellTest : public test::SimpleObjTest
{
protected:
    ShellTest() : doc(g_Kernel->NewXmlDocument()) {}

    // A shell that could not be created is returned as null without being moved, so the caller
    // sees the failure.
    TestShellObj* MakeShell(const char* prototype = "shell", const CVector& at = CVector(64, 5, 40))
    {
        TestShellObj* shell = level->Create<TestShellObj>(prototype);
        if (shell)
            shell->SetPosition(at);
        return shell;
    }
    // A run-time element of the attributes.
    ref_ptr<XmlNode> State(const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Shell"));
        doc->AppendChild(element.get());
        for (const auto& a : attributes)
            element->SetAttribute(a.first, a.second);
        return element;
    }
    // The shell as fired by the object of that id from a gun of id gunId.
    void Fire(TestShellObj* shell, int gunId, int shooterId)
    {
        // Named strings, because the attribute list holds bare c_str() pointers that must stay
        // valid until State has set the attributes.
        const std::string gun = std::to_string(gunId), shooter = std::to_string(shooterId);
        // A failed ASSERT_TRUE leaves Fire alone and not the calling test, which goes on with the
        // shell as it is.
        ASSERT_TRUE(shell->LoadRuntimeFromXML(
            doc.get(), State({{"GunObjId", gun.c_str()}, {"EmittedObjId", shooter.c_str()}}).get()));
    }

    ref_ptr<XmlDocument> doc;
};

TEST_F(ShellTest, ThePriceIsReadAsADecimalAndANegativeOneIsIgnored)
{
    EXPECT_EQ(Info("shell")->GetBasePrice(), 12u);
    EXPECT_EQ(Info("bullet")->GetBasePrice(), 0u);
}

TEST_F(ShellTest, NoGunClearsAllThreeIds)
{
    TestShellObj* shell = MakeShell();
    // Loading keeps the ids as given even though no objects 5 and 7 were made; they are looked up
    // when the gun or the shooter is asked for.
    Fire(shell, 5, 7);
    EXPECT_EQ(shell->GetGunObjId(), 5);
    EXPECT_EQ(shell->GetEmittedObjId(), 7);
    // Clearing the gun clears the shooter's id with it, so a shell without a gun has no shooter
    // left either.
    shell->SetGun(-1);
    EXPECT_EQ(shell->GetGunObjId(), -1);
    EXPECT_EQ(shell->GetEmittedObjId(), -1);
    EXPECT_EQ(shell->GetGunPrototypeId(), -1);
    EXPECT_EQ(shell->GetGun(), nullptr);
    EXPECT_EQ(shell->GetGunPrototypeInfo(), nullptr);
}

TEST_F(ShellTest, IdsResolveOnlyWhileTheirObjectsLive)
{
    TestSimple* carrier = Make("cube");
    TestShellObj* shell = MakeShell();
    // The same slot with a later serial: the object that was there is gone.
    Fire(shell, carrier->GetId() + (1 << 14), carrier->GetId());
    EXPECT_EQ(shell->GetGun(), nullptr);
    EXPECT_EQ(shell->GetEmittingObject(), carrier);
    // An id that no live object answers to resolves to null just as -1 does.
    Fire(shell, 12345, -1);
    EXPECT_EQ(shell->GetGun(), nullptr);
    EXPECT_EQ(shell->GetEmittingObject(), nullptr);
}

TEST_F(ShellTest, AGunThatIsNoGunIsRefused)
{
    TestSimple* notAGun = Make("cube");
    TestShellObj* shell = MakeShell();
    // The two ids fail at different points: the live cube has a prototype, but of the wrong class,
    // while the stale id leads to no prototype at all.
    struct Case
    {
        int id;
        const char* assertion;
    } cases[] = {
        {notAGun->GetId(), "gunPrototypeInfo->IsPrototypeOf( RT_CLASS_LOCAL( Gun ) )"},
        {notAGun->GetId() + (1 << 14), "gunPrototypeInfo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.assertion);
        // Gives the shell ids other than -1 first, so that the -1 values below show that the
        // refused SetGun cleared them.
        Fire(shell, 5, 7);
        test::AssertRecorder asserts;
        shell->SetGun(c.id);
        EXPECT_TRUE(asserts.Saw(c.assertion));
        EXPECT_EQ(shell->GetGunObjId(), -1);
        EXPECT_EQ(shell->GetEmittedObjId(), -1);
        EXPECT_EQ(shell->GetGunPrototypeId(), -1);
        EXPECT_EQ(shell->GetGun(), nullptr);
    }
}

TEST_F(ShellTest, ALoadedPrototypeNameThatNamesNoGunIsRefused)
{
    TestShellObj* shell = MakeShell();
    struct Case
    {
        const char* name;
        const char* line;
    } cases[] = {
        {"cube", "Error: prototype 'cube' is not a gun prototype for "},
        {"nosuchgun", "Error: No prototype 'nosuchgun' registered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::KernelLog log;
        // The load itself still succeeds: a bad gun name is reported in the log and leaves the gun
        // prototype at -1.
        ASSERT_TRUE(shell->LoadRuntimeFromXML(doc.get(), State({{"GunPrototypeName", c.name}}).get()));
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(shell->GetGunPrototypeId(), -1);
    }
}

TEST_F(ShellTest, TheRunTimeStateWritesTheIdsAndTheName)
{
    TestShellObj* shell = MakeShell();
    Fire(shell, 5, 7);
    // Starts without attributes, so those read below come from the save.
    ref_ptr<XmlNode> saved = State({});
    ASSERT_TRUE(shell->SaveRuntimeToXML(doc.get(), saved.get()));
    EXPECT_STREQ(saved->GetAttribute("GunObjId"), "5");
    EXPECT_STREQ(saved->GetAttribute("EmittedObjId"), "7");
    // Written even when it names nothing.
    EXPECT_STREQ(saved->GetAttribute("GunPrototypeName"), "");

    TestShellObj* loaded = MakeShell();
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), saved.get()));
    EXPECT_EQ(loaded->GetGunObjId(), 5);
    EXPECT_EQ(loaded->GetEmittedObjId(), 7);
    // The empty name that was saved loads as no gun prototype.
    EXPECT_EQ(loaded->GetGunPrototypeId(), -1);
}

TEST_F(ShellTest, TheOwnerFilterSparesTheShooterAndItsOtherShells)
{
    TestSimple* shooter = Make("cube");
    TestSimple* other = Make("cube");
    TestShellObj* shell = MakeShell();
    TestShellObj* sibling = MakeShell();
    TestShellObj* foreign = MakeShell();
    // The gun id stays -1 in all three shells, so the filter has the shooter's id alone to go by.
    Fire(shell, -1, shooter->GetId());
    Fire(sibling, -1, shooter->GetId());
    Fire(foreign, -1, other->GetId());
    ShellOwnerFilter filter(shell);
    EXPECT_FALSE(filter.AcceptId(shooter->GetId()));
    EXPECT_TRUE(filter.AcceptId(other->GetId()));
    EXPECT_TRUE(filter.AcceptObject(other));
    // AcceptObject looks at who fired a shell and lets the shooter itself pass; it is AcceptId
    // that refuses the shooter. Code that asked AcceptObject alone would hit it.
    EXPECT_TRUE(filter.AcceptObject(shooter));
    EXPECT_FALSE(filter.AcceptObject(sibling));
    EXPECT_TRUE(filter.AcceptObject(foreign));
}

// What the shell-with-object handler met, and the geom's state then.
struct ShellHit
{
    std::vector<std::pair<Object*, Object*>> pairs;
    // Holds the state seen at the latest call of the handler, and stays false while no target is
    // set.
    bool targetEnabled = false;
    dGeomID target = nullptr;
};

// The handler is a plain function without a place for a test's data, so it shares this one static
// record with the tests.
ShellHit& Hits()
{
    static ShellHit hits;
    return hits;
}

int RecordShellHit(Object* first, Object* second, dContact*, int&, bool)
{
    Hits().pairs.push_back({first, second});
    // Read during the call, because the geom is switched off again by the time the test can look.
    // The null check covers tests that set no target.
    Hits().targetEnabled = Hits().target && dGeomIsEnabled(Hits().target);
    return 0;
}

class ShellRayTest : public ShellTest
{
protected:
    // The static record outlives a test: without the reset, old pairs would be counted again and
    // target would point to a geom of a level already gone.
    ShellRayTest() { Hits() = ShellHit(); }

private:
    // As a member of the derived fixture it is built after the level and destroyed before it, so
    // its scene never outlives the level.
    test::BoundShellHandler m_handler{&RecordShellHit};
};

TEST_F(ShellRayTest, TheHitAlongTheRayGoesThroughThePairTableAsTheShell)
{
    TestSimple* target = Make("cube", CVector(64, 5, 60));
    TestShellObj* bullet = MakeShell("bullet", CVector(64, 5, 40));
    // A collision switched off for the moment: on for the hit, off again.
    target->GetPhysicBody()->DisableGeoms();
    Hits().target = target->GetPhysicBody()->GetGeom(0)->GetGeom();
    DynamicScene::CollideShellAlongRay(bullet);
    // Exactly one call: the cube 20 m ahead along z is met once, with the shell as the first of
    // the pair.
    ASSERT_EQ(Hits().pairs.size(), 1u);
    EXPECT_EQ(Hits().pairs[0].first, bullet);
    EXPECT_EQ(Hits().pairs[0].second, target);
    EXPECT_TRUE(Hits().targetEnabled);
    EXPECT_FALSE(dGeomIsEnabled(Hits().target));
}

TEST_F(ShellRayTest, TheShootersObjectsAreNotHit)
{
    // Stands at z 50, between the bullet at 40 and the target at 70, so the ray reaches the target
    // only if the shooter is passed over.
    TestSimple* shooter = Make("cube", CVector(64, 5, 50));
    TestSimple* target = Make("cube", CVector(64, 5, 70));
    TestShellObj* bullet = MakeShell("bullet", CVector(64, 5, 40));
    Fire(bullet, -1, shooter->GetId());
    DynamicScene::CollideShellAlongRay(bullet);
    ASSERT_EQ(Hits().pairs.size(), 1u);
    EXPECT_EQ(Hits().pairs[0].second, target);
    // A shell without a ray of its own tests nothing.
    DynamicScene::CollideShellAlongRay(MakeShell("shell", CVector(64, 5, 40)));
    // Still the one pair from the bullet: the second call added nothing.
    EXPECT_EQ(Hits().pairs.size(), 1u);
}

}  // namespace
