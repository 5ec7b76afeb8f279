/*
 * Gives each test its own windowless Irrlicht device: SetUp makes it, the accessors borrow parts
 * of it, and TearDown closes and drops it, so the borrowed pointers must not outlive the test.
 */
#include "NullDeviceTest.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

namespace test {

irr::IrrlichtDevice* createNullDevice()
{
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_ERROR;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    return device;
}

void NullDeviceTest::SetUp()
{
    m_device = createNullDevice();
    ASSERT_NE(m_device, nullptr);
}

void NullDeviceTest::TearDown()
{
    // Still null when SetUp's assertion failed, because googletest runs TearDown even then.
    if (m_device) {
        m_device->closeDevice();
        m_device->drop();
        m_device = nullptr;
    }
}

irr::scene::ISceneManager* NullDeviceTest::smgr() const { return m_device->getSceneManager(); }
irr::video::IVideoDriver* NullDeviceTest::driver() const { return m_device->getVideoDriver(); }
irr::io::IFileSystem* NullDeviceTest::fileSystem() const { return m_device->getFileSystem(); }

} // namespace test
