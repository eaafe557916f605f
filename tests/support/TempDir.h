/*
 * Makes a uniquely named directory on construction, hands out paths below it and deletes the tree
 * on destruction. The free functions read and write whole files in binary mode, so sizes and line
 * ends stay exact.
 */
#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kxtest {

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X in place, so it needs a mutable string, and the path is
        // taken from that string only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "kolvex-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_oPath = pattern;
    }
    ~TempDir() {
        // With an error_code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_oPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_oPath; }
    std::string File(const std::string& p_sName) const { return (m_oPath / p_sName).string(); }

private:
    std::filesystem::path m_oPath;
};

inline std::vector<unsigned char> ReadBytes(const std::string& p_sPath) {
    // A file that cannot be opened yields an empty vector, just as an empty file does.
    std::ifstream in(p_sPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& p_path) {
    std::ifstream in(p_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's size and a hash of its bytes, to tell in a message whether it changed.
inline std::string FileDigest(const std::string& p_sPath) {
    std::vector<unsigned char> bytes = ReadBytes(p_sPath);
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    // Multiplication wraps modulo 2^64, as unsigned arithmetic defines; no bytes leave the start
    // value.
    for (unsigned char b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

inline void WriteBytes(const std::string& p_sPath, const std::vector<unsigned char>& p_aBytes) {
    std::ofstream out(p_sPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(p_aBytes.data()), static_cast<std::streamsize>(p_aBytes.size()));
}

} // namespace kxtest
