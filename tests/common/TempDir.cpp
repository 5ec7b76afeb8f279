/*
 * Makes a randomly named folder that lasts as long as its object; file and write take names
 * relative to it, while read takes a full path such as write returns.
 */
#include "TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace test {

TempDir::TempDir()
{
    std::random_device rd;
    std::mt19937_64 rng(rd());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("mk-test-" + std::to_string(rng()));
        std::error_code ec;
        // False when the name already exists, so a folder is adopted only if this call made it.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const { return (m_path / name).string(); }

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const auto full = m_path / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << bytes;
    return full.string();
}

std::string TempDir::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace test
