// Arbitrary bytes as a registry editor file: reading must never crash or trip a sanitizer,
// and what it reads, written out again, must read back to the same entries and write the
// same bytes (export -> import -> export).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/registry/RegFile.h>

namespace {

namespace reg = kx::registry;

using EKind = reg::RegFileEntry::EKind;

// The keys and values of the entries, one section per key line, in file order: what an
// export of a store holding them writes.
std::vector<reg::RegFileSection> Sections(const std::vector<reg::RegFileEntry>& p_aEntries) {
    std::vector<reg::RegFileSection> sections;
    for (const auto& e : p_aEntries) {
        if (e.eKind == EKind::rfKey) {
            sections.push_back({e.sKey, {}});
        } else if (e.eKind == EKind::rfValue) {
            sections.back().aValues.push_back({e.sName, e.nType, e.sData});
        }
    }
    return sections;
}

bool SameEntries(const std::vector<reg::RegFileSection>& p_aA, const std::vector<reg::RegFileSection>& p_aB) {
    if (p_aA.size() != p_aB.size()) {
        return false;
    }
    for (size_t i = 0; i < p_aA.size(); ++i) {
        if (p_aA[i].sKey != p_aB[i].sKey || p_aA[i].aValues.size() != p_aB[i].aValues.size()) {
            return false;
        }
        for (size_t j = 0; j < p_aA[i].aValues.size(); ++j) {
            const auto& a = p_aA[i].aValues[j];
            const auto& b = p_aB[i].aValues[j];
            if (a.sName != b.sName || a.nType != b.nType || a.sData != b.sData) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize) {
    std::string_view bytes(reinterpret_cast<const char*>(p_pData), p_nSize);
    std::vector<reg::RegFileEntry> entries;
    try {
        entries = reg::ParseRegFile(bytes);
    } catch (const reg::RegFileError&) {
        return 0; // refused, with its reason
    }
    std::vector<reg::RegFileSection> sections = Sections(entries);
    std::string written = reg::WriteRegFile(sections); // every text read is UTF-8: no refusal here
    std::vector<reg::RegFileSection> again = Sections(reg::ParseRegFile(written));
    if (!SameEntries(sections, again) || reg::WriteRegFile(again) != written) {
        std::abort();
    }
    return 0;
}
