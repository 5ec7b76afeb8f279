#pragma once
// Joint objects over real Bullet: physics objects loaded as a level gives them, joints made
// in code or read from attribute sets, a frame clock the test steps by hand.
#include "PhysicsObjectFixture.h"

#include "common/FrameClock.h"
#include "objects/JointObject.h"
#include "platform/physics/PxJoint.h"

#include <IAttributes.h>
#include <IFileSystem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace objtest {

class JointFixture : public phystest::PhysicsObjectFixture
{
protected:
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        // The failures were written into the capture too: show them with the log.
        const std::string rest = logged();
        testing::internal::GetCapturedStdout();
        if (HasFailure())
            std::printf("%s", rest.c_str());
        PhysicsObjectFixture::TearDown();
    }

    // Everything logged (echoed) so far in the test.
    const std::string& logged()
    {
        m_logged += testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return m_logged;
    }
    bool logContains(const std::string& piece) { return logged().find(piece) != std::string::npos; }
    int logCount(const std::string& piece)
    {
        int count = 0;
        for (std::size_t at = logged().find(piece); at != std::string::npos; at = m_logged.find(piece, at + 1))
            ++count;
        return count;
    }

    irr::io::IAttributes* attributes()
    {
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        return a;
    }
    PhysicsObject* box(irr::s32 id, const irr::core::vector3df& at, const char* state = "Dynamic")
    {
        PhysicsObject* object = dynamicBox(at, nullptr, state);
        object->setID(id);
        return object;
    }
    // A joint under the root read from the filled set (ids registered first).
    JointObject* joint(const std::function<void(irr::io::IAttributes*)>& fill, irr::s32 id = 100)
    {
        registerIds();
        auto* object = new JointObject(smgr()->getRootSceneNode(), smgr(), id);
        object->drop();
        irr::io::IAttributes* a = attributes();
        fill(a);
        object->deserializeAttributes(a);
        return object;
    }
    // The joint between objects 1 and 2 of the kind, built at once.
    JointObject* built(const char* type, const std::function<void(irr::io::IAttributes*)>& more = {})
    {
        JointObject* object = joint([&](irr::io::IAttributes* a) {
            a->addString("ObjectID1", "1");
            a->addString("ObjectID2", "2");
            a->addEnum("JointType", type, jointTypeLiterals);
            if (more)
                more(a);
        });
        object->OnAnimate(0);
        return object;
    }
    // One frame of the given length: the physics tick, then the scene's animation.
    void frame(float seconds)
    {
        m_clock.setFrameDelta(seconds);
        animate(1);
    }

    test::FrameClock m_clock;
    std::string m_logged;
};

} // namespace objtest
