#pragma once
// A form holding list views and one add-on, as the container hosts it, on the headless
// backend. The form's optional member "IsKxControlInRunMode" answers as the test says.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/QzListAddon.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/MemberTable.h>
#include <kolvex/container/ClassLoader.h>
#include <kolvex/forms/Form.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>

namespace kxtest {

// A host form with its own run-mode member: none answers with an error.
class RunModeForm : public kx::forms::Form {
public:
    RunModeForm() : Form("frmRunMode") {}
    std::optional<bool> oAnswer;

    static const kx::MemberTable& Table() {
        using B = kx::Bind<RunModeForm>;
        static const kx::MemberTable table{FormMembers(),
                                           {B::Method("IsKxControlInRunMode", [](RunModeForm& self) {
                                               if (!self.oAnswer) {
                                                   kx::RaiseRunTime(kx::rteInvalidCall);
                                               }
                                               return *self.oAnswer;
                                           })}};
        return table;
    }

protected:
    const kx::MemberTable& Members() const override { return Table(); }
};

// Lets the loader make the form class "frmRunMode"; each new form answers what p_oAnswer
// holds when it is made.
inline void RegisterRunModeForm(kx::container::ClassLoader& p_oLoader, const std::optional<bool>& p_oAnswer) {
    p_oLoader.RegisterClass("frmRunMode", [&p_oAnswer] {
        auto frm = std::make_shared<RunModeForm>();
        frm->oAnswer = p_oAnswer;
        return frm;
    });
}

struct HeaderSpec {
    std::string sKey;
    std::string sText;
    float fWidth = 1440.0f;
};

inline std::shared_ptr<kx::listview::ListView> AddList(kx::forms::ControlHolder& p_oHolder, std::string p_sName,
                                                       const std::vector<HeaderSpec>& p_aHeaders) {
    auto lv = p_oHolder.AddControl<kx::listview::ListView>(std::move(p_sName));
    lv->SetView(kx::listview::lvwReport);
    for (const HeaderSpec& h : p_aHeaders) {
        lv->ColumnHeaders()->Add(0, h.sKey, h.sText, h.fWidth);
    }
    return lv;
}

// Five headers "K1".."K5" captioned "Column1".."Column5", 1440 twips each.
inline std::vector<HeaderSpec> FiveHeaders() {
    std::vector<HeaderSpec> out;
    for (int i = 1; i <= 5; ++i) {
        out.push_back({"K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f});
    }
    return out;
}

// Header numbers from left to right.
inline std::vector<int32_t> DisplayOrder(const kx::listview::ListView& p_lv) {
    std::vector<int32_t> order;
    for (const auto& h : p_lv.ColumnHeaders()->InDisplayOrder()) {
        order.push_back(h->Index());
    }
    return order;
}

inline std::vector<float> Widths(const kx::listview::ListView& p_lv) {
    std::vector<float> out;
    for (const auto& h : *p_lv.ColumnHeaders()) {
        out.push_back(h->Width());
    }
    return out;
}

struct AddonHost {
    kx::headless::HeadlessBackend ui;
    std::shared_ptr<kx::forms::Form> form;
    std::shared_ptr<kolvex::QzListAddon> addon = std::make_shared<kolvex::QzListAddon>();

    // The add-on goes on the form after the controls the caller adds.
    explicit AddonHost(bool p_bUserMode, std::shared_ptr<kx::forms::Form> p_oForm = nullptr)
        : form(p_oForm ? std::move(p_oForm) : std::make_shared<kx::forms::Form>("frmHost")) {
        addon->SetAmbientUserMode(p_bUserMode);
    }
    kolvex::QzListAddon& Place(kx::forms::ControlHolder* p_pHolder = nullptr) {
        (p_pHolder != nullptr ? *p_pHolder : *form).Place(addon, "QzListAddon1");
        addon->RaiseInitialize();
        return *addon;
    }
};

} // namespace kxtest
