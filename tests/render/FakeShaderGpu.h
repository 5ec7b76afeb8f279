#pragma once

#include "render/ShaderGpu.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// A driver that "compiles" whatever it is given, except texts and files it is told to refuse,
// and keeps what it was handed.
class FakeGpu : public ShaderGpu
{
public:
    struct State
    {
        int driver = 5;
        std::string vendor = "Mesa";
        std::map<std::string, std::string> files;
        std::set<std::string> refusedMarkers; // a program containing one fails
        std::set<std::string> refusedFiles;   // creating from this file fails
        std::vector<ShaderProgram> programs;
        std::map<int, std::string> names;
        bool zwrite = false;
        int next = 24;
    };
    explicit FakeGpu(State& state) : m_state(state) {}

    int driverType() const override { return m_state.driver; }
    std::string vendor() const override { return m_state.vendor; }
    bool appendFile(const std::string& path, std::string& text) override
    {
        auto it = m_state.files.find(path);
        if (it == m_state.files.end())
            return false;
        text += it->second;
        return true;
    }
    bool fileExists(const std::string& path) override { return m_state.files.count(path) != 0; }
    int createMaterial(const ShaderProgram& program) override
    {
        m_state.programs.push_back(program);
        for (const std::string& marker : m_state.refusedMarkers)
            if (program.vertex.find(marker) != std::string::npos)
                return -1;
        if (program.fromFiles && m_state.refusedFiles.count(program.vertex))
            return -1;
        return m_state.next++;
    }
    void nameMaterialRenderer(int type, const std::string& name) override { m_state.names[type] = name; }
    bool isMaterialTransparent(int type) override { return type == 15; }
    void setAllowZWriteOnTransparent(bool allow) override { m_state.zwrite = allow; }

private:
    State& m_state;
};

// The shader sources the game reads, by name under the driver folder.
inline const char* const kSources[] = {
    "ImageShader",  "ParticleShader", "ShaderGlow",       "ShaderSheen",  "Depth",           "ParticleRain",
    "ParticleSnow", "ParticleSand",   "Skybox",           "Line",         "Post/BloomP",     "Post/BlurHP",
    "Post/BlurVP",  "Post/BlurHPDOF", "Post/BlurVPDOF",   "Post/CamBlur", "Post/ColorGrade", "Post/DOF",
    "Post/SSAO",    "Post/SSAOHigh",  "Post/SSAOCombine", "ShaderPhong",  "ShaderPhongLow"};
