#pragma once

#include <filesystem>
#include <string>

namespace test {

// A fresh folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Absolute path of a file inside the folder, as UTF-8.
    std::string file(const std::string& name) const;
    // Writes text (bytes as given) to a file inside the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // Reads a whole file as bytes; empty when missing.
    static std::string read(const std::string& path);

private:
    std::filesystem::path m_path;
};

} // namespace test
