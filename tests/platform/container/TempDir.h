#pragma once
// The shared temporary folder of a test, with a way to put a text file into it, and a way
// to read one back.

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

class TempDir : public kxtest::TempDir {
public:
    std::filesystem::path Write(const std::string& p_sName, const std::string& p_sText) const {
        std::filesystem::path p = Path() / p_sName;
        std::ofstream(p, std::ios::binary) << p_sText;
        return p;
    }
};

using kxtest::ReadText;
