#pragma once

#include <EMaterialTypes.h>
#include <irrTypes.h>

// Compiles the game's shaders for the current driver and hands out their material types.
class ShaderManager
{
public:
    ShaderManager();
    virtual ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    virtual void init();
    // The material type for a shader flag word; the engine's solid material until the
    // shaders exist.
    virtual irr::video::E_MATERIAL_TYPE getMaterialType(irr::u32 flags, int variant, bool flag) const;
    int getMaterialUniformToggle() const { return m_materialUniformToggle; }

protected:
    int m_materialUniformToggle = 0;
};
