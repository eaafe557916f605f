#pragma once
// What the Qt-side benchmarks share: a folder of the run, a stored form with one list of N
// columns (the add-on attached or not, as Harnix's container loads it), and two sides timed
// in interleaved pairs whose ratios give the figure as their median.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>

namespace kxbench {

namespace fs = std::filesystem;

inline fs::path Folder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "kolvex-bench-XXXXXX").string();
        return ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::temp_directory_path();
    }();
    return dir;
}

struct ListForm {
    int nColumns = 51;
    bool bAddOn = false;
    int32_t nFileKey = 0; // the add-on's layout key in p_sName + ".dat"
    std::string sName = "frmBench";
};

// The form: one list in report view of N columns of 900 twips (60 pixels), 9000 by 3000 twips.
inline std::unique_ptr<kx::container::StoredForm> LoadForm(const ListForm& p_oForm,
                                                           kx::container::ClassLoader& p_oLoader) {
    nlohmann::json headers = nlohmann::json::array();
    for (int i = 1; i <= p_oForm.nColumns; ++i) {
        headers.push_back(
            {{"Text", "Column" + std::to_string(i)}, {"Key", "K" + std::to_string(i)}, {"Width", 900}});
    }
    nlohmann::json controls = nlohmann::json::array();
    controls.push_back({{"class", "ListView"},
                        {"name", "ListView1"},
                        {"settings", {{"Width", 9000}, {"Height", 3000}, {"View", "report"}}},
                        {"columnHeaders", headers}});
    if (p_oForm.bAddOn) {
        controls.push_back({{"class", "Kolvex.QzListAddon"},
                            {"name", "QzListAddon1"},
                            {"properties",
                             {{"ListName", "ListView1"},
                              {"IniFile", (Folder() / (p_oForm.sName + ".dat")).string()},
                              {"FileKey", p_oForm.nFileKey},
                              {"PathFromReg", false}}}});
    }
    nlohmann::json form = {{"format", "kolvex-form/1"},
                           {"class", "Form"},
                           {"name", p_oForm.sName},
                           {"settings", {{"ClientWidth", 9000}, {"ClientHeight", 3000}}},
                           {"controls", controls}};
    const fs::path file = Folder() / (p_oForm.sName + ".kxform");
    std::ofstream(file) << form.dump();
    return kx::container::StoredForm::Load(file, kx::container::EFormMode::fmRun, p_oLoader);
}

inline double Median(std::vector<double> p_a) {
    if (p_a.empty()) {
        return 0.0;
    }
    std::sort(p_a.begin(), p_a.end());
    const size_t n = p_a.size();
    return n % 2 == 1 ? p_a[n / 2] : (p_a[n / 2 - 1] + p_a[n / 2]) / 2.0;
}

inline double Seconds(const std::function<void()>& p_fn) {
    const auto t0 = std::chrono::steady_clock::now();
    p_fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Pairs: each side's batch in turn, the first side alternating from pair to pair; a pair's
// ratio is ours / peer. Each side returns the seconds it measured itself.
struct PairResult {
    double dRatio = 0.0; // the median of the pairs' ratios
    double dOurs = 0.0;  // the median batch of each side
    double dPeer = 0.0;
};
// One pair: both sides in turn, ours first in the even pairs; answers ours, then the peer's.
template <typename Ours, typename Peer>
auto InTurn(int p_nPair, const Ours& p_fnOurs, const Peer& p_fnPeer) {
    decltype(p_fnOurs()) a{};
    decltype(p_fnPeer()) b{};
    if (p_nPair % 2 == 0) {
        a = p_fnOurs();
        b = p_fnPeer();
    } else {
        b = p_fnPeer();
        a = p_fnOurs();
    }
    return std::pair{a, b};
}
inline PairResult Pairs(int p_nPairs, const std::function<double()>& p_fnOurs, const std::function<double()>& p_fnPeer) {
    std::vector<double> ratios;
    std::vector<double> ours;
    std::vector<double> peer;
    for (int i = 0; i < p_nPairs; ++i) {
        const auto [a, b] = InTurn(i, p_fnOurs, p_fnPeer);
        ours.push_back(a);
        peer.push_back(b);
        ratios.push_back(b > 0.0 ? a / b : 0.0);
    }
    return {Median(ratios), Median(ours), Median(peer)};
}

// The Qt benchmarks run offscreen unless told otherwise, on a registry store of their own.
inline void OffscreenWithOwnRegistry() {
    ::setenv("QT_QPA_PLATFORM",
             std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    ::setenv("KOLVEX_REGISTRY", (Folder() / "registry.db").c_str(), 1);
}

// --pairs N on the command line, else the default.
inline int PairsArg(int argc, char** argv, int p_nDefault) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--pairs") {
            return std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return p_nDefault;
}

} // namespace kxbench
