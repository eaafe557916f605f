#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-container-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        m_sPath = made != nullptr ? made : pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_sPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_sPath; }
    std::filesystem::path Write(const std::string& p_sName, const std::string& p_sText) const {
        std::filesystem::path p = m_sPath / p_sName;
        std::ofstream(p, std::ios::binary) << p_sText;
        return p;
    }

private:
    std::filesystem::path m_sPath;
};
