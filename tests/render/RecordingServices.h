/*
 * Implements Irrlicht's shader-constant interface in memory, so that a test can run a shader
 * callback and look at what it sent. The named setters of both stages all end in keep(), which
 * notes the attempt, turns down refused names and stores the rest. Both stages share one map, so a
 * name sent twice holds its last value.
 */
#pragma once

#include <IMaterialRendererServices.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// Services that keep every named value; names in refused fail as a shader without them would.
class RecordingServices : public irr::video::IMaterialRendererServices
{
public:
    explicit RecordingServices(irr::video::IVideoDriver* driver) : m_driver(driver) {}

    void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&, bool) override {}
    bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override
    {
        return keep(name, floats, count);
    }
    // Bool values are not stored: the name is kept with an empty vector, so sent() reports it.
    bool setVertexShaderConstant(const irr::c8* name, const bool*, int) override { return keep(name, nullptr, 0); }
    bool setVertexShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override
    {
        return keepInts(name, ints, count);
    }
    void setVertexShaderConstant(const irr::f32*, irr::s32, irr::s32) override {}
    bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override
    {
        return keep(name, floats, count);
    }
    bool setPixelShaderConstant(const irr::c8* name, const bool*, int) override { return keep(name, nullptr, 0); }
    bool setPixelShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override
    {
        return keepInts(name, ints, count);
    }
    void setPixelShaderConstant(const irr::f32*, irr::s32, irr::s32) override {}
    irr::video::IVideoDriver* getVideoDriver() override { return m_driver; }

    bool sent(const std::string& name) const { return values.count(name) != 0; }
    // at() throws for a name that was not sent, so a test can't mistake a missing constant for an
    // empty one.
    const std::vector<float>& operator[](const std::string& name) const { return values.at(name); }
    void clear()
    {
        values.clear();
        order.clear();
    }

    std::map<std::string, std::vector<float>> values;
    std::vector<std::string> order;
    std::set<std::string> refused;
    std::vector<std::string> tried;

private:
    bool keep(const irr::c8* name, const irr::f32* floats, int count)
    {
        // Noted before the refusal, so tried also holds names that values and order lack.
        tried.push_back(name);
        if (refused.count(name))
            return false;
        values[name] = floats ? std::vector<float>(floats, floats + count) : std::vector<float>();
        order.push_back(name);
        return true;
    }
    bool keepInts(const irr::c8* name, const irr::s32* ints, int count)
    {
        // Converted to float so that one map serves both types; whole numbers stay exact up to
        // 2^24.
        std::vector<float> asFloats(ints, ints + count);
        return keep(name, asFloats.data(), count);
    }
    irr::video::IVideoDriver* m_driver;
};
