#pragma once

// The constant callback of a post shader: the samplers, the view's corner rays when asked,
// and the named values the post effects leave on it.

#include <IShaderConstantSetCallBack.h>
#include <vector3d.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

class PostShaderCallback : public irr::video::IShaderConstantSetCallBack
{
public:
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    // Values sent by name on every draw, in name order. Setting a name again, with no more
    // values than before, reuses its entry and allocates nothing.
    void setFloats(std::string_view name, const float* values, int count);
    void setInts(std::string_view name, const irr::s32* values, int count);
    const std::vector<float>* getFloats(std::string_view name) const;

    int computeCornerRays = 1;
    irr::core::vector3df rayStarts[4];
    irr::core::vector3df rayEnds[4];
    float screenSize[2] = {};

private:
    std::map<std::string, std::vector<float>, std::less<>> m_floats;
    std::map<std::string, std::vector<irr::s32>, std::less<>> m_ints;
};
