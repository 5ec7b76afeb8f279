#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>

namespace irr {
class IrrlichtDevice;
namespace scene {
class ISceneManager;
}
namespace video {
class IVideoDriver;
}
namespace io {
class IFileSystem;
}
} // namespace irr

namespace test {

// A test with an Irrlicht null-driver device (no window) and a temporary folder.
class NullDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    irr::IrrlichtDevice* device() const { return m_device; }
    irr::scene::ISceneManager* smgr() const;
    irr::video::IVideoDriver* driver() const;
    irr::io::IFileSystem* fileSystem() const;
    const TempDir& tmp() const { return m_tmp; }

private:
    irr::IrrlichtDevice* m_device = nullptr; // dropped in TearDown
    TempDir m_tmp;
};

// Opens a null-driver device with the engine's log quietened; the caller drops it.
irr::IrrlichtDevice* createNullDevice();

} // namespace test
