#pragma once
// A stored form with a five-column list view "ListView1" and the add-on "QzListAddon1",
// loaded by the container on the headless backend, the add-on created by its class name.
// The layout file lives in a fresh folder; the registry store is a fresh one too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "addon/QzListAddon.h"
#include "addon/frmFieldChooser.h"
#include "hook/ColClickCatcher.h"
#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

#include "tests/addon/LayoutFile.h"
#include "tests/support/TempRegistry.h"

namespace kxtest {

// Header widths of the five columns "Column1".."Column5" (keys "K1".."K5").
inline const std::vector<int32_t> kFiveWidths{1200, 1300, 1400, 1500, 1600};

class StoredAddonTest : public ::testing::Test {
protected:
    // The add-on's end comes while the test's records are still there.
    ~StoredAddonTest() override {
        Unload();
        m_oStored.reset();
    }

    std::filesystem::path Folder() const { return m_oRegistry.Dir(); }
    std::filesystem::path LayoutPath() const { return Folder() / "Layout.dat"; }
    std::filesystem::path FormPath() const { return Folder() / "frmStored.kxform"; }

    // Writes the form with the add-on's stored properties and loads it; in run mode the
    // form is then shown, as a program shows its form.
    // p_sFormClass may name a form class the host registered with the loader, whose form
    // is p_sFormName.
    void Load(const nlohmann::json& p_jProperties,
              kx::container::EFormMode p_eMode = kx::container::EFormMode::fmRun,
              const std::string& p_sFormClass = "Form", const std::string& p_sFormName = "frmStored") {
        nlohmann::json headers = nlohmann::json::array();
        for (int i = 1; i <= 5; ++i) {
            headers.push_back({{"Text", "Column" + std::to_string(i)},
                               {"Key", "K" + std::to_string(i)},
                               {"Width", kFiveWidths[static_cast<size_t>(i - 1)]}});
        }
        nlohmann::json form = {
            {"format", "kolvex-form/1"},
            {"class", p_sFormClass},
            {"name", p_sFormName},
            {"controls",
             {{{"class", "ListView"},
               {"name", "ListView1"},
               {"settings", {{"Width", 7200}, {"Height", 3000}, {"View", "report"}}},
               {"columnHeaders", headers}},
              {{"class", "Kolvex.QzListAddon"}, {"name", "QzListAddon1"}, {"properties", p_jProperties}}}}};
        std::ofstream(FormPath()) << form.dump(2);
        m_oStored = kx::container::StoredForm::Load(FormPath(), p_eMode, m_oLoader);
        lv = m_oStored->GetForm()->ControlOf<kx::listview::ListView>("ListView1");
        addon = m_oStored->GetForm()->ControlOf<kolvex::QzListAddon>("QzListAddon1");
        ASSERT_TRUE(lv);
        ASSERT_TRUE(addon);
        addon->OnPropertyChanged = [this](kx::container::UserControl&, const std::string& p_sName) {
            aSignals.push_back(p_sName);
        };
        if (p_eMode == kx::container::EFormMode::fmRun) {
            m_oStored->GetForm()->Show();
        }
    }
    // The properties a stored add-on carries, the layout file given by its full path.
    nlohmann::json Properties(int32_t p_nFileKey) const {
        return {{"ListName", "ListView1"},
                {"IniFile", LayoutPath().string()},
                {"FileKey", p_nFileKey},
                {"PathFromReg", false}};
    }

    // The form's end: its user controls terminate.
    void Unload() {
        if (m_oStored && m_oStored->GetForm()->IsLoaded()) {
            m_oStored->GetForm()->Unload();
        }
    }

    void WriteLayoutFile(const std::string& p_sBytes) const {
        std::ofstream(LayoutPath(), std::ios::binary) << p_sBytes;
    }
    std::string LayoutFile() const {
        std::ifstream in(LayoutPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The list's headers, left to right, and their widths by Index.
    std::vector<int32_t> DisplayOrder() const {
        std::vector<int32_t> order;
        for (const auto& h : lv->ColumnHeaders()->InDisplayOrder()) {
            order.push_back(h->Index());
        }
        return order;
    }
    std::vector<float> HeaderWidths() const {
        std::vector<float> out;
        for (const auto& h : *lv->ColumnHeaders()) {
            out.push_back(h->Width());
        }
        return out;
    }
    // "Text:Width:Visible:Position" of each model column, in model order.
    std::vector<std::string> Model() const {
        std::vector<std::string> out;
        for (const auto& col : *addon->Columns()) {
            out.push_back(col->Text() + ":" + std::to_string(col->Width()) + ":" +
                          std::to_string(col->Visible()) + ":" + std::to_string(col->Position()));
        }
        return out;
    }

    TempRegistry m_oRegistry;
    kx::headless::HeadlessBackend ui;
    kx::container::ClassLoader m_oLoader;
    std::unique_ptr<kx::container::StoredForm> m_oStored;
    std::shared_ptr<kx::listview::ListView> lv;
    std::shared_ptr<kolvex::QzListAddon> addon;
    std::vector<std::string> aSignals; // the add-on's property-changed signals
};

// The layout of the five columns with columns 2 and 4 hidden and the shown ones at their
// own widths, in index order: display order 4, 2, 1, 3, 5.
inline std::vector<LayoutEntry> TwoHidden() {
    return {{"K1", "Column1", 1, 1200, -1, 1, ""},
            {"K2", "Column2", 2, 1300, 0, 1, ""},
            {"K3", "Column3", 3, 1400, -1, 2, ""},
            {"K4", "Column4", 4, 1500, 0, 1, ""},
            {"K5", "Column5", 5, 1600, -1, 3, ""}};
}

} // namespace kxtest
