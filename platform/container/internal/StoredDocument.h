#pragma once
// A stored form's parsed document, kept out of the installed StoredForm.h so that a host
// program needs no JSON library to include it.

#include <nlohmann/json.hpp>

namespace kx::container {

struct StoredDocument {
    nlohmann::json jDocument;
};

} // namespace kx::container
