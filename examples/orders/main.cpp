// Orders: a small host of the Kolvex list view add-on. It loads its stored form (a list of
// orders with the add-on, which the container creates from the installed control library),
// fills the list and shows it in a window. With --headless SCRIPT a script plays the user,
// one action a line:
//   hide CAPTION   right-click the header, "Field Chooser...", untick CAPTION, OK
//   print          each column as KEY<TAB>WIDTH (0: hidden)
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <kolvex/container/ClassLoader.h>
#include <kolvex/container/StoredForm.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Menu.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ColumnHeader.h>
#include <kolvex/listview/ColumnHeaders.h>
#include <kolvex/listview/ListItem.h>
#include <kolvex/listview/ListItems.h>
#include <kolvex/listview/ListView.h>
#ifdef ORDERS_WITH_QT
#include <kolvex/qt/QtBackend.h>
#endif

namespace {

using kx::listview::ListView;

// Each row's first cell serves twice: with an "o" in front it is the item's key, and as it stands
// it is the item's text, so the first row gets key "o1001" and text "1001".
void FillOrders(ListView& p_lv) {
    const char* rows[][4] = {{"1001", "Ada Marsh", "2024-03-02", "120.00"},
                             {"1002", "Ben Okoro", "2024-03-05", "89.50"},
                             {"1003", "Chen Li", "2024-03-09", "240.10"}};
    for (const auto& row : rows) {
        auto item = p_lv.ListItems()->Add(std::string("o") + row[0], row[0]);
        // Cell 0 is already the item's text, so cells 1 to 3 go to the sub-items of the same
        // index: sub-item 1 of the first row is "Ada Marsh".
        for (int i = 1; i < 4; ++i) {
            item->SetSubItems(i, row[i]);
        }
    }
}

// Walks the list's items or its column headers, as p_bItems says, and returns the one-based index
// of the first whose text equals the caption exactly, case included. No match, or an empty list,
// throws, so callers can use the result without testing it.
int32_t Find(const ListView& p_lv, const std::string& p_sCaption, bool p_bItems) {
    int32_t n = p_bItems ? p_lv.ListItems()->Count() : p_lv.ColumnHeaders()->Count();
    for (int32_t i = 1; i <= n; ++i) {
        const std::string& text =
            p_bItems ? p_lv.ListItems()->Item(i)->Text() : p_lv.ColumnHeaders()->Item(i)->Text();
        if (text == p_sCaption) {
            return i;
        }
    }
    throw std::runtime_error("no entry \"" + p_sCaption + "\" in " + p_lv.Name());
}

// What a user does to hide a column: the steps answer the popup menu and the modal dialog.
void Hide(kx::headless::HeadlessBackend& p_oHeadless, ListView& p_lv, const std::string& p_sCaption) {
    // Both expectations are set before the right click below, since that click is what brings up
    // the menu and then the dialog they answer.
    p_oHeadless.ExpectPopup([](kx::forms::Menu& p_mn, kx::headless::ScriptedUser& p_oUser) {
        for (const auto& item : p_mn.Items()) { // the user reads captions, not names
            if (item->Caption() == "Field Chooser...") {
                p_oUser.ChooseItem(p_mn, item->Name());
                return;
            }
        }
        throw std::runtime_error("the header's menu offers no Field Chooser");
    });
    // The caption is captured by value, so the handler keeps its own copy and does not depend on
    // the caller's string.
    p_oHeadless.ExpectModal("frmFieldChooser", [p_sCaption](kx::forms::Form& p_frm, kx::headless::ScriptedUser& p_oUser) {
        auto entries = p_frm.ControlOf<ListView>("lvColumns");
        // Here the caption is looked up among the chooser's rows; the right click below looks up
        // the same caption among the headers of p_lv. The two indexes need not be equal.
        p_oUser.Tick(*entries, Find(*entries, p_sCaption, true), false);
        p_oUser.Click(*p_frm.ControlOf<kx::forms::CommandButton>("btOk"));
    });
    p_oHeadless.User().RightClickHeader(p_lv, Find(p_lv, p_sCaption, false));
    p_oHeadless.Verify();
}

// Runs the script line by line and stops at the first error, which is thrown to main. Blank lines
// and lines whose first word starts with '#' are skipped.
void RunScript(std::istream& p_oScript, kx::headless::HeadlessBackend& p_oHeadless, ListView& p_lv) {
    std::string line;
    while (std::getline(p_oScript, line)) {
        std::istringstream words(line);
        std::string action;
        words >> action;
        if (action == "hide") {
            std::string caption;
            // Takes the rest of the line after the leading blanks, so a caption may contain
            // spaces. Trailing blanks stay part of it and would keep Find from matching.
            std::getline(words >> std::ws, caption);
            Hide(p_oHeadless, p_lv, caption);
        } else if (action == "print") {
            for (const auto& h : p_lv.ColumnHeaders()->InDisplayOrder()) {
                std::cout << h->Key() << '\t' << h->Width() << '\n';
            }
        } else if (!action.empty() && action[0] != '#') {
            throw std::runtime_error("unknown action \"" + action + "\"");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "Usage: orders [--headless SCRIPT]\n\n"
        "A list of orders with the Kolvex column add-on: right-click a header for the field chooser;\n"
        "the layout is kept in the file that the registry value\n"
        "HKEY_CURRENT_USER\\Software\\KolvexOrders\\LayoutFile names (orders-setup writes it).\n"
        "  --headless SCRIPT  no window: play the user of SCRIPT, one action a line\n"
        "                     (hide CAPTION through the field chooser, print)\n"
        "  -h, --help         this help\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // Only the exact form with one script counts as headless. "--headless" alone or with two
    // scripts gets the message about SCRIPT below; any other argument is named as unexpected. Both
    // end with status 2, while failures at run time give 1.
    const bool headless = argc == 3 && std::string(argv[1]) == "--headless";
    if (argc != 1 && !headless) {
        std::cerr << "orders: error: " << (std::string(argv[1]) == "--headless" ? "--headless needs one SCRIPT"
                                           : "unexpected argument \"" + std::string(argv[1]) + "\"")
                  << "\nRun 'orders --help' for more information.\n";
        return 2;
    }
    try {
        // The backends are declared ahead of the loader, form and list because locals are
        // destroyed in reverse order: whichever backend is made outlives everything created after
        // it.
        std::unique_ptr<kx::headless::HeadlessBackend> quiet;
#ifdef ORDERS_WITH_QT
        std::unique_ptr<kx::qt::QtBackend> qt;
#endif
        if (headless) {
            quiet = std::make_unique<kx::headless::HeadlessBackend>();
        } else {
#ifdef ORDERS_WITH_QT
            qt = std::make_unique<kx::qt::QtBackend>(argc, argv);
#else
            throw std::runtime_error("built without the Qt backend: only --headless runs");
#endif
        }
        // The host's own part: a class loader, the stored form, the data, show.
        kx::container::ClassLoader loader;
        auto stored = kx::container::StoredForm::Load(kx::container::ClassLoader::ProgramFolder() / "frmOrders.kxform",
                                                      kx::container::EFormMode::fmRun, loader);
        auto form = stored->GetForm();
        auto list = form->ControlOf<ListView>("lvOrders");
        // The rows go in before Show, so the form first appears with its data.
        FillOrders(*list);
        form->Show();
        if (headless) {
            std::ifstream script(argv[2]);
            if (!script) {
                throw std::runtime_error(std::string("cannot read the script ") + argv[2]);
            }
            // The script acts on the form after it is shown, and quiet is set whenever headless is
            // true.
            RunScript(script, *quiet, *list);
            form->Unload();
            return 0;
        }
#ifdef ORDERS_WITH_QT
        return qt->Run();
#endif
    } catch (const std::exception& e) {
        std::cerr << "orders: error: " << e.what() << '\n';
        return 1;
    }
}
