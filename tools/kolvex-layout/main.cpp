// kolvex-layout: shows, loads and saves the column layouts of a Kolvex layout file.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/IniBrowser.h"
#include "model/TLayoutRecord.h"
#include "platform/automation/AutomationError.h"
#include "platform/files/RecordFile.h"
#include "tools/kolvex-layout/ColumnsJson.h"

namespace {

using kolvex::IniBrowser;
using kolvex::LColumns;
using kolvex::TLayoutRecord;
using kolvex::layouttool::Json;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct UsageError {
    std::string sMessage;
};

int32_t ParseKey(const std::string& p_sText) {
    int32_t key = 0;
    const char* end = p_sText.data() + p_sText.size();
    auto [at, ec] = std::from_chars(p_sText.data(), end, key);
    if (p_sText.empty() || ec != std::errc() || at != end) {
        throw UsageError{"KEY must be a whole number from -2147483648 to 2147483647, not \"" + p_sText +
                         "\""};
    }
    return key;
}

void PrintColumnsTable(std::ostream& p_os, const LColumns& p_oColumns, const std::string& p_sIndent) {
    p_os << p_sIndent << "Key\tText\tTag\tIndex\tWidth\tVisible\tPosition\n";
    for (const auto& c : p_oColumns) {
        p_os << p_sIndent << c->Key() << '\t' << c->Text() << '\t' << c->Tag() << '\t' << c->Index() << '\t'
             << c->Width() << '\t' << c->Visible() << '\t' << c->Position() << '\n';
    }
}

// The directory and every layout it names, read under one shared lock; an entry that names
// no readable record (0 or below) has no layout.
int Show(const std::string& p_sFile, bool p_bJson) {
    struct Entry {
        int32_t nKey, nRecord;
        std::shared_ptr<LColumns> oColumns;
    };
    std::vector<Entry> entries;
    kx::files::RecordFile file(p_sFile, TLayoutRecord::kSize, kx::files::EOpenMode::omRead);
    TLayoutRecord directory;
    file.Read(1, directory.Bytes());
    for (int32_t i = 0; i < directory.Count(); ++i) {
        Entry entry{directory.Index(i), directory.Position(i), nullptr};
        if (entry.nRecord >= 1) {
            TLayoutRecord layout;
            file.Read(entry.nRecord, layout.Bytes());
            entry.oColumns = IniBrowser::ColumnsFromRecord(layout);
        }
        entries.push_back(std::move(entry));
    }
    file.Close();

    if (p_bJson) {
        Json layouts = Json::array();
        for (const Entry& e : entries) {
            layouts.push_back(Json{{"key", e.nKey},
                                   {"record", e.nRecord},
                                   {"columns", kolvex::layouttool::ColumnsToJson(e.oColumns)}});
        }
        std::cout << Json{{"count", directory.Count()}, {"layouts", layouts}}.dump(
                         2, ' ', false, Json::error_handler_t::replace)
                  << '\n';
        return 0;
    }
    std::cout << p_sFile << ": " << directory.Count()
              << (directory.Count() == 1 ? " layout\n" : " layouts\n");
    for (const Entry& e : entries) {
        std::cout << "key " << e.nKey << ", record " << e.nRecord;
        if (!e.oColumns) {
            std::cout << ": no layout\n";
            continue;
        }
        std::cout << ": " << e.oColumns->Count() << (e.oColumns->Count() == 1 ? " column\n" : " columns\n");
        PrintColumnsTable(std::cout, *e.oColumns, "  ");
    }
    return 0;
}

int Load(const std::string& p_sFile, int32_t p_nKey, bool p_bJson, bool p_bFromRegistry) {
    IniBrowser browser;
    std::shared_ptr<LColumns> columns = browser.LoadInfo(p_sFile, p_nKey, p_bFromRegistry);
    if (p_bJson) {
        std::cout << kolvex::layouttool::ColumnsToJson(columns).dump(2, ' ', false,
                                                                     Json::error_handler_t::replace)
                  << '\n';
    } else if (!columns) {
        std::cout << "no layout under key " << p_nKey << '\n';
    } else {
        PrintColumnsTable(std::cout, *columns, "");
    }
    return 0;
}

int Save(const std::string& p_sFile, int32_t p_nKey, bool p_bFromRegistry) {
    std::shared_ptr<LColumns> columns = std::make_shared<LColumns>();
    // An empty name saves nothing, so the columns are not needed (nor waited for).
    if (!p_sFile.empty() || p_bFromRegistry) {
        std::ostringstream text;
        text << std::cin.rdbuf();
        Json input;
        try {
            input = Json::parse(text.str());
        } catch (const Json::parse_error& e) {
            throw kolvex::layouttool::InputError(std::string("not JSON: ") + e.what());
        }
        columns = kolvex::layouttool::ColumnsFromJson(input);
    }
    IniBrowser browser;
    int32_t key = p_nKey;
    std::cout << browser.SaveInfo(p_sFile, key, columns, p_bFromRegistry) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Shows, loads and saves the column layouts of a Kolvex layout file.\n"
                 "A layout file holds up to 51 layouts, each under its own numeric key.",
                 "kolvex-layout"};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 the operation failed (\"error N: DESCRIPTION\" on stderr), 2 usage.");
    std::string file, keyText;
    bool json = false, fromRegistry = false;

    CLI::App* show = app.add_subcommand("show", "Print the directory (key, record) and every layout in it");
    show->add_option("FILE", file, "The layout file")->required();
    show->add_flag("--json", json, "Print JSON");

    CLI::App* load = app.add_subcommand("load", "Print the layout saved under KEY (null when there is none)");
    load->add_option("FILE", file, "The layout file, or a registry location with --from-registry")
        ->required();
    load->add_option("KEY", keyText, "The layout key, a signed decimal number")->required();
    load->add_flag("--json", json, "Print a JSON array of column objects in model order, or null");
    load->add_flag("--from-registry", fromRegistry, "FILE is a registry location whose value holds the path");

    CLI::App* save = app.add_subcommand(
        "save",
        "Save the columns of a JSON array on standard input under KEY (0: a fresh key); prints the key");
    save->add_option("FILE", file, "The layout file, or a registry location with --from-registry")
        ->required();
    save->add_option("KEY", keyText, "The layout key, a signed decimal number")->required();
    save->add_flag("--from-registry", fromRegistry, "FILE is a registry location whose value holds the path");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }

    try {
        int rc = 0;
        if (show->parsed()) {
            rc = Show(file, json);
        } else if (load->parsed()) {
            rc = Load(file, ParseKey(keyText), json, fromRegistry);
        } else {
            rc = Save(file, ParseKey(keyText), fromRegistry);
        }
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "error: cannot write to standard output\n";
            return kExitFailed;
        }
        return rc;
    } catch (const UsageError& e) {
        std::cerr << "kolvex-layout: " << e.sMessage << "\nRun with --help for more information.\n";
        return kExitUsage;
    } catch (const kx::AutomationError& e) {
        std::cerr << "error " << e.Number() << ": " << e.Description() << '\n';
    } catch (const kolvex::layouttool::InputError& e) {
        std::cerr << "error: invalid columns on standard input: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
    }
    return kExitFailed;
}
