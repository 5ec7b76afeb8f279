#pragma once

// The constant callback of a post shader: the samplers, the view's corner rays when asked,
// and the named values the post effects leave on it.

#include <IShaderConstantSetCallBack.h>
#include <vector3d.h>

#include <map>
#include <string>
#include <vector>

class PostShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    // Values sent by name on every draw, in name order.
    void setFloats(const std::string& name, const float* values, int count);
    void setInts(const std::string& name, const irr::s32* values, int count);
    const std::vector<float>* getFloats(const std::string& name) const;

    int computeCornerRays = 1;
    irr::core::vector3df rayStarts[4];
    irr::core::vector3df rayEnds[4];
    float screenSize[2] = {};

private:
    std::map<std::string, std::vector<float>> m_floats;
    std::map<std::string, std::vector<irr::s32>> m_ints;
};
