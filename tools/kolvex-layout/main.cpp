// kolvex-layout: shows, loads and saves the column layouts of a Kolvex layout file.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/GetPathFromReg.h"
#include "model/IniBrowser.h"
#include "model/LayoutDamage.h"
#include "model/TLayoutRecord.h"
#include "tools/common/Commands.h"
#include "tools/common/ParseArguments.h"
#include "tools/kolvex-layout/ColumnsJson.h"
#include "tools/kolvex-layout/HeadersReport.h"
#include "tools/kolvex-layout/SaveCheck.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/files/RecordFile.h>

namespace {

using kolvex::EDamage;
using kolvex::IniBrowser;
using kolvex::LayoutDamage;
using kolvex::LColumns;
using kolvex::TLayoutRecord;
using kolvex::layouttool::Json;

using kolvex::tools::kExitFailed;
using kolvex::tools::kExitUsage;

constexpr const char* kTool = "kolvex-layout";

// A mistake in the arguments that the parser itself lets through. Run reports it as a usage error,
// with another exit status than a Refusal. Neither type derives from std::exception, so each needs
// its own catch clause.
struct UsageError {
    std::string sMessage;
};

// An operation that did not do what was asked, with the reason.
struct Refusal {
    std::string sMessage;
};

// Takes the whole text or nothing. "12x" stops before the end, "2147483648" is out of range, and a
// leading plus sign or space is not accepted by from_chars; each raises UsageError. A minus sign
// is accepted, so callers that cannot use negative keys must test for them.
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

// The indent goes before the heading and every row: show sets its tables under their entry lines,
// load passes an empty indent.
void PrintColumnsTable(std::ostream& p_os, const LColumns& p_oColumns, const std::string& p_sIndent) {
    p_os << p_sIndent << "Key\tText\tTag\tIndex\tWidth\tVisible\tPosition\n";
    for (const auto& c : p_oColumns) {
        p_os << p_sIndent << c->Key() << '\t' << c->Text() << '\t' << c->Tag() << '\t' << c->Index() << '\t'
             << c->Width() << '\t' << c->Visible() << '\t' << c->Position() << '\n';
    }
}

// What show found in a file: the directory's entries with their layouts, its damage (what
// no file the system wrote can hold) and remarks on what the format tolerates.
struct ShownEntry {
    int32_t nKey = 0;
    // 0 when the entry names no record, which is listed as no layout and is not damage.
    int32_t nRecord = 0;
    std::shared_ptr<LColumns> oColumns; // none for no layout, or a damaged one
    bool bDamaged = false;
};
// BuildReport and its helpers fill this, PrintReport prints it. Only aDamage decides the exit
// status of show; remarks leave it at success.
struct ShowReport {
    int32_t nCount = 0;
    std::vector<ShownEntry> aEntries;
    std::vector<std::string> aDamage, aRemarks;
    bool bCutShort = false; // a record read was cut short (it makes the part record damage)
};

// A record the file's end cuts short is damage; one wholly past the end reads as zero bytes.
bool ReadWhole(const kx::files::RecordFile& p_oFile, int32_t p_nRecord, int32_t p_nKey, TLayoutRecord& p_oRecord,
               ShowReport& p_oReport) {
    // On false the damage is already noted, so a caller has only to leave the record's contents
    // alone.
    if (auto damage = LayoutDamage::OfRead(p_nRecord, p_nKey, p_oFile.Read(p_nRecord, p_oRecord.Bytes()))) {
        p_oReport.aDamage.push_back(damage->sMessage);
        p_oReport.bCutShort = true;
        return false;
    }
    return true;
}

// The layout an undamaged entry names, with a remark on what does not load.
void ReadLayout(const kx::files::RecordFile& p_oFile, uintmax_t p_nSize, ShownEntry& p_oEntry, ShowReport& p_oReport) {
    constexpr auto kSize = static_cast<uintmax_t>(TLayoutRecord::kSize);
    const std::string record = LayoutDamage::RecordText(p_oEntry.nRecord, p_oEntry.nKey);
    // Records count from 1, so record n starts n - 1 records into the file. In a file of exactly
    // three records, record 4 starts at the end and gets the remark, record 3 does not. The entry
    // must name a record of 1 or above; the caller passes no others. Reading goes on after the
    // remark.
    if (static_cast<uintmax_t>(p_oEntry.nRecord - 1) * kSize >= p_nSize) {
        p_oReport.aRemarks.push_back(record + " lies beyond the end of the file; it reads as zero bytes, no columns");
    }
    TLayoutRecord layout;
    // The order matters: the record must be read whole before its contents are checked, and pass
    // the check before it is turned into columns. A damaged entry therefore keeps oColumns null.
    if (!ReadWhole(p_oFile, p_oEntry.nRecord, p_oEntry.nKey, layout, p_oReport)) {
        p_oEntry.bDamaged = true;
    } else if (std::optional<kolvex::TLayoutDamage> d = LayoutDamage::OfLayout(layout, p_oEntry.nRecord, p_oEntry.nKey)) {
        p_oReport.aDamage.push_back(d->sMessage);
        p_oEntry.bDamaged = true;
    } else {
        p_oEntry.oColumns = IniBrowser::ColumnsFromRecord(layout);
        // The record's own count is compared with what the collection took in. If the record
        // counts 5 columns and 4 load, the remark says that 1 column repeats a key.
        if (int32_t dropped = layout.Count() - p_oEntry.oColumns->Count(); dropped > 0) {
            p_oReport.aRemarks.push_back(record + ": " + std::to_string(dropped) +
                                         (dropped == 1 ? " column repeats" : " columns repeat") +
                                         " the key of an earlier one and does not load");
        }
    }
}

// The directory and every layout it names, read under one shared lock. A directory whose
// count no layout file holds is refused whole: none of the rest can be read as layouts, so
// listing it entry by entry would only bury this one line.
ShowReport BuildReport(const std::string& p_sFile) {
    constexpr auto kSize = static_cast<uintmax_t>(TLayoutRecord::kSize);
    ShowReport report;
    kx::files::RecordFile file(p_sFile, TLayoutRecord::kSize, kx::files::EOpenMode::omRead,
                               IniBrowser::kLastLayoutRecord);
    // Asked while the file is open, so that the size and the records read below describe the same
    // contents.
    const uintmax_t size = std::filesystem::file_size(p_sFile);
    TLayoutRecord directory;
    // The result is not tested here. A directory cut short is already noted as damage, and the
    // entries are still listed if its count passes the check below.
    ReadWhole(file, IniBrowser::kDirectoryRecord, 0, directory, report);
    report.nCount = directory.Count();
    const std::vector<kolvex::TLayoutDamage> damage = LayoutDamage::OfDirectory(directory);
    // This has to come before the vectors below, which take their size from nCount: a negative
    // count cast to size_t would ask for an enormous vector.
    if (!damage.empty() && damage.front().eWhat == EDamage::edDirectoryCount) {
        throw Refusal{p_sFile + ": not a layout file: its directory counts " + std::to_string(report.nCount) +
                      " layouts, and a layout file holds 0 to 51"};
    }
    // Two entries naming one layout record: each key's operations fail.
    std::vector<bool> shared(static_cast<size_t>(report.nCount), false);
    // Points into damage, which stays unchanged until the function returns, so the pointers remain
    // valid.
    std::vector<const kolvex::TLayoutDamage*> badRecord(static_cast<size_t>(report.nCount), nullptr);
    for (const kolvex::TLayoutDamage& d : damage) {
        if (d.eWhat == EDamage::edSharedRecord) {
            report.aDamage.push_back(d.sMessage);
            // One message covers the pair, but both entries are marked. If entries 0 and 3 name
            // the same record, both are shown as damaged and neither layout is read.
            shared[static_cast<size_t>(d.nEntry)] = shared[static_cast<size_t>(d.nOther)] = true;
        } else if (d.eWhat == EDamage::edEntryRecord) {
            // The message is held back until the loop reaches the entry, so that it stands in
            // directory order among the damage found in the layouts.
            badRecord[static_cast<size_t>(d.nEntry)] = &d;
        }
    }
    for (int32_t i = 0; i < report.nCount; ++i) {
        const auto at = static_cast<size_t>(i);
        // In the directory record, Index holds an entry's key and Position the number of its
        // layout record.
        ShownEntry entry{directory.Index(i), directory.Position(i), nullptr, shared[at] || badRecord[at] != nullptr};
        if (badRecord[at] != nullptr) {
            report.aDamage.push_back(badRecord[at]->sMessage);
        } else if (!entry.bDamaged && entry.nRecord != 0) {
            ReadLayout(file, size, entry, report);
        }
        report.aEntries.push_back(std::move(entry));
    }
    file.Close();
    // A part record at the end that no entry names holds no layout.
    if (size % kSize != 0 && !report.bCutShort) {
        // Left out when a read already ran into the part record, since that was reported as damage
        // and the same bytes need no second message.
        report.aRemarks.push_back("the file's length, " + std::to_string(size) + " bytes, is not a whole number of " +
                                  std::to_string(kSize) + "-byte records; no layout lies in the part record at its end");
    }
    return report;
}
// The listing goes to the given stream in one of the two forms. Damage and remarks are also told
// through Say after either form, so with JSON they appear both as members and as messages.
void PrintReport(std::ostream& p_os, const std::string& p_sFile, const ShowReport& p_oReport, bool p_bJson) {
    if (p_bJson) {
        Json layouts = Json::array();
        for (const ShownEntry& e : p_oReport.aEntries) {
            Json layout{{"key", e.nKey},
                        {"record", e.nRecord},
                        {"columns", kolvex::layouttool::ColumnsToJson(e.oColumns)}};
            // Columns are null both for a damaged layout and for none at all; this member tells
            // the two apart and is absent from sound entries.
            if (e.bDamaged) {
                layout["damaged"] = true;
            }
            layouts.push_back(std::move(layout));
        }
        p_os << Json{{"count", p_oReport.nCount},
                     {"layouts", layouts},
                     {"damage", p_oReport.aDamage},
                     {"remarks", p_oReport.aRemarks}}
                    .dump(2, ' ', false, Json::error_handler_t::replace)
             << '\n';
    } else {
        p_os << p_sFile << ": " << p_oReport.nCount << (p_oReport.nCount == 1 ? " layout\n" : " layouts\n");
        for (const ShownEntry& e : p_oReport.aEntries) {
            p_os << "key " << e.nKey << ", record " << e.nRecord;
            // Damage is tested first because a damaged entry has no columns either and would
            // otherwise be printed as "no layout".
            if (e.bDamaged) {
                p_os << ": damaged\n";
                continue;
            }
            if (!e.oColumns) {
                p_os << ": no layout\n";
                continue;
            }
            p_os << ": " << e.oColumns->Count() << (e.oColumns->Count() == 1 ? " column\n" : " columns\n");
            PrintColumnsTable(p_os, *e.oColumns, "  ");
        }
    }
    for (const std::string& d : p_oReport.aDamage) {
        kolvex::tools::Say(kTool, "error", p_sFile + ": damaged: " + d);
    }
    for (const std::string& r : p_oReport.aRemarks) {
        kolvex::tools::Say(kTool, "note", p_sFile + ": " + r);
    }
}

// Damage fails the command.
int Show(const std::string& p_sFile, bool p_bJson) {
    // The report is complete before anything is printed, so a file that is refused leaves standard
    // output empty.
    const ShowReport report = BuildReport(p_sFile);
    PrintReport(std::cout, p_sFile, report, p_bJson);
    return report.aDamage.empty() ? 0 : kExitFailed;
}

// The layout file's path: the name itself, or the path a registry location holds (empty
// when it holds none).
std::string PathOf(const std::string& p_sFile, bool p_bFromRegistry) {
    return p_bFromRegistry ? kolvex::GetPathFromReg(p_sFile) : p_sFile;
}

// What a registry location that holds no path leaves the command with.
std::string NoPathText(const std::string& p_sLocation) {
    return "the registry location \"" + p_sLocation + "\" holds no path";
}

// The file that show reads: there is nothing to show without one.
std::string ShownPath(const std::string& p_sFile, bool p_bFromRegistry) {
    const std::string path = PathOf(p_sFile, p_bFromRegistry);
    if (path.empty()) {
        throw Refusal{p_bFromRegistry ? NoPathText(p_sFile) : std::string("the file name is empty")};
    }
    return path;
}

// The layout under the key as the add-on loads it; a missing file or location is told.
std::shared_ptr<LColumns> LoadLayout(const std::string& p_sFile, int32_t p_nKey, bool p_bFromRegistry) {
    const std::string path = PathOf(p_sFile, p_bFromRegistry);
    // No file is no layout, as the add-on sees it; a mistyped name should still show.
    if (path.empty()) {
        // Notes go to standard error, so that standard output holds only the table, or JSON that
        // another program can parse.
        std::cerr << kTool << ": note: "
                  << (p_bFromRegistry ? NoPathText(p_sFile) : std::string("the file name is empty"))
                  << ", so there is no layout\n";
    } else if (std::error_code ec; !std::filesystem::exists(path, ec) && !ec) {
        // The note appears only when the path is known to be absent. If the lookup itself fails,
        // ec is set and the note is left out, since the file may well exist.
        std::cerr << kTool << ": note: " << path << " does not exist, so there is no layout\n";
    }
    // This overload gives false for a missing path but throws when the path cannot be examined;
    // Run then reports that failure.
    if (!path.empty() && std::filesystem::is_directory(path)) {
        // A folder is no missing file: opening it fails as it does for show.
        kx::files::RecordFile(path, TLayoutRecord::kSize, kx::files::EOpenMode::omRead,
                              IniBrowser::kLastLayoutRecord);
    }
    // LoadInfo is also asked when the path is empty or missing, so the result is the one the
    // add-on itself would get.
    IniBrowser browser;
    return browser.LoadInfo(path, p_nKey);
}

// Having no layout is an answer, not a failure: it prints null or one line and returns 0, while
// read errors leave as exceptions.
int Load(const std::string& p_sFile, int32_t p_nKey, bool p_bJson, bool p_bFromRegistry) {
    std::shared_ptr<LColumns> columns = LoadLayout(p_sFile, p_nKey, p_bFromRegistry);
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

// Saves what the file can hold whole, warns about texts it cannot, and fails when nothing
// was stored.
int Save(const std::string& p_sFile, int32_t p_nKey, bool p_bFromRegistry) {
    // Tested before the path is looked up and before standard input is read. 0 passes, because it
    // asks for a fresh key.
    if (p_nKey < 0) {
        throw Refusal{"nothing saved: key " + std::to_string(p_nKey) +
                      " is below 1, and no load returns a layout saved under such a key (0 asks for a "
                      "fresh key)"};
    }
    const std::string path = PathOf(p_sFile, p_bFromRegistry);
    if (path.empty()) {
        throw Refusal{"nothing saved: " +
                      (p_bFromRegistry ? NoPathText(p_sFile) : std::string("the file name is empty"))};
    }
    // Standard input is read to its end, parsed and checked before SaveInfo is called. Invalid
    // JSON, or columns that a load would lose, therefore leave the layout file as it was.
    std::ostringstream text;
    text << std::cin.rdbuf();
    std::shared_ptr<LColumns> columns = kolvex::layouttool::ColumnsFromJson(kolvex::layouttool::ParseInput(text.str()));
    std::vector<std::string> warnings = kolvex::layouttool::CheckBeforeSave(*columns);
    IniBrowser browser;
    int32_t key = p_nKey;
    // The result is the key the layout was stored under, which for key 0 is known only now; 0 as a
    // result means that nothing was stored.
    int32_t stored = browser.SaveInfo(path, key, columns);
    if (stored == 0) {
        throw Refusal{"nothing saved: the directory entry of key " + std::to_string(key) +
                      " names record 0, which holds no layout"};
    }
    // Warnings wait until the save has succeeded, so a refused save prints its error alone and not
    // warnings about texts that were never stored.
    for (const std::string& w : warnings) {
        std::cerr << kTool << ": warning: " << w << '\n';
    }
    // The key stands alone on standard output, so a script can capture the fresh key it asked for
    // with 0.
    std::cout << stored << '\n';
    return 0;
}

// Empties the layout under the key; the directory and every other layout stay as they are.
int Reset(const std::string& p_sFile, int32_t p_nKey, bool p_bFromRegistry) {
    const std::string path = PathOf(p_sFile, p_bFromRegistry);
    if (path.empty()) {
        throw Refusal{"nothing reset: " + (p_bFromRegistry ? NoPathText(p_sFile) : std::string("the file name is empty"))};
    }
    // Unlike load, a missing file is refused here, since there is nothing to empty. If the lookup
    // fails, ec is set and ResetInfo is left to meet the problem.
    if (std::error_code ec; !std::filesystem::exists(path, ec) && !ec) {
        throw Refusal{"nothing reset: " + path + " does not exist"};
    }
    IniBrowser browser;
    // False means that the file holds no layout under the key, so asking to reset one that is not
    // there counts as a failure.
    if (!browser.ResetInfo(path, p_nKey)) {
        throw Refusal{"nothing reset: " + path + " holds no layout under key " + std::to_string(p_nKey)};
    }
    return 0;
}

// The command line: the commands, their arguments and options, and what the parse filled in.
struct CommandLine {
    // The constructor binds the options to this object's own members, so the object has to stay in
    // place while the parse runs and its results are read.
    CommandLine();

    CLI::App app{"Shows, loads and saves the column layouts of a Kolvex layout file.\n"
                 "A layout file holds up to 51 layouts, each under its own numeric key.",
                 "kolvex-layout"};
    // The subcommands share these fields. That works because exactly one subcommand is accepted
    // per run, so no two of them fill the same field.
    std::string file, keyText, headerKeys;
    bool json = false, fromRegistry = false;
    // The app owns the subcommands and options; these pointers only look into it and are valid as
    // long as it lives.
    CLI::App* show = nullptr;
    CLI::App* load = nullptr;
    CLI::App* save = nullptr;
    CLI::App* reset = nullptr;
    CLI::Option* headersOption = nullptr;
};

// Declares the whole command line; parsing happens later, in main. KEY is taken as text
// throughout, so that ParseKey alone decides what a key may be and words the error.
CommandLine::CommandLine() {
    // Exactly one subcommand is required; RunCommand relies on this when it treats whatever is
    // left as save.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(kTool) + " " + KOLVEX_VERSION);
    const std::string footer =
        "Limits: 51 layouts per file, 51 columns per layout, 30 bytes per text in the ANSI code page\n"
        "(KOLVEX_ANSI_CODEPAGE, Windows-1252 when unset), \"?\" for characters it lacks.\n"
        "Exit status: 0 done; 1 the operation failed or stored nothing (\"kolvex-layout: error: ...\"\n"
        "on stderr), or show found damage; 2 usage error.";
    // Set before the subcommands are added, because CLI11 hands the parent's footer to each new
    // subcommand. Load keeps that one; the others replace it and so append the common text
    // themselves.
    app.footer(footer);

    show = app.add_subcommand("show", "Print the directory (key, record) and every layout in it");
    show->add_option("FILE", file, "The layout file, or a registry location with --from-registry")
        ->required();
    // Not required, unlike in the other commands: plain show lists the entire file. ShowFollowing
    // checks that KEY and --headers come together.
    show->add_option("KEY", keyText, "With --headers: the layout key");
    // The option is kept so that its count can tell "--headers with an empty value" from "no
    // --headers", which the string alone cannot.
    headersOption =
        show->add_option("--headers", headerKeys,
                         "KEY,KEY,...: show what the add-on applies of the layout under KEY to a list whose "
                         "headers carry these keys, in the list's order (an empty item: a header without key)");
    show->add_flag("--json", json, "Print JSON");
    show->add_flag("--from-registry", fromRegistry, "FILE is a registry location whose value holds the path");
    show->footer("With --headers, each stored column is kept (its header is where it was), moved (its header\n"
                 "has another Index now), gone (no header has its key: it stays in the file, applied to\n"
                 "nothing) or new (a header no stored column names: shown after the nearest shown column to\n"
                 "its left in the list's order, with the list's caption and width). A list or layout without\n"
                 "keys applies by Index; with neither keyed, the headers beyond the layout are new. Example:\n"
                 "  kolvex-layout show layouts.dat 1 --headers Name,Street,Zip,City\n\n" +
                 footer);

    load = app.add_subcommand("load", "Print the layout saved under KEY (null when there is none)");
    load->add_option("FILE", file, "The layout file, or a registry location with --from-registry")
        ->required();
    load->add_option("KEY", keyText, "The layout key, a signed decimal number")->required();
    load->add_flag("--json", json, "Print a JSON array of column objects in model order, or null");
    load->add_flag("--from-registry", fromRegistry, "FILE is a registry location whose value holds the path");

    save = app.add_subcommand(
        "save",
        "Save the columns of a JSON array on standard input under KEY (0: a fresh key); prints the key");
    save->add_option("FILE", file, "The layout file, or a registry location with --from-registry")
        ->required();
    save->add_option("KEY", keyText, "The layout key: 1 or above, or 0 for a fresh key")->required();
    save->add_flag("--from-registry", fromRegistry, "FILE is a registry location whose value holds the path");
    save->footer("A column is an object with the members Key, Text, Tag (strings) and Index, Width (twips),\n"
                 "Visible (-1 shown, 0 hidden) and Position (whole numbers); a member left out takes the\n"
                 "value of a new column. 'load --json' prints a layout so. Example:\n"
                 "  echo '[{\"Key\": \"Name\", \"Width\": 1440}]' | kolvex-layout save layouts.dat 0\n\n" +
                 footer);

    reset = app.add_subcommand(
        "reset", "Remove the layout saved under KEY, so that the list starts with its designed columns");
    reset->add_option("FILE", file, "The layout file, or a registry location with --from-registry")
        ->required();
    reset->add_option("KEY", keyText, "The layout key")->required();
    reset->add_flag("--from-registry", fromRegistry, "FILE is a registry location whose value holds the path");
    reset->footer("The key keeps its entry in the file's directory, with an empty layout, which loads as no\n"
                  "layout: a form holding the key starts as designed, and no fresh key handed out later is\n"
                  "that key. A damaged file is refused and left as it is.\n\n" +
                  footer);
}

// What show FILE KEY --headers prints: the layout under the key as it follows those headers.
int ShowFollowing(const CommandLine& p_oLine) {
    // RunCommand comes here when either of the two is given, so this catches the half that is
    // missing: "show layouts.dat 1" lacks --headers and is refused.
    if (p_oLine.headersOption->count() == 0 || p_oLine.keyText.empty()) {
        throw UsageError{"show takes KEY and --headers together (show FILE KEY --headers KEY,KEY,...)"};
    }
    // Checked before splitting, since SplitHeaderKeys would turn empty text into one header
    // without a key. A lone comma passes and means two such headers.
    if (p_oLine.headerKeys.empty()) {
        throw UsageError{"--headers needs the list's header keys, separated by commas"};
    }
    const int32_t key = ParseKey(p_oLine.keyText);
    // A null layout is passed on as it is; PrintFollowing has its own output for that case.
    kolvex::layouttool::PrintFollowing(std::cout, key, LoadLayout(p_oLine.file, key, p_oLine.fromRegistry),
                                       kolvex::layouttool::SplitHeaderKeys(p_oLine.headerKeys), p_oLine.json);
    return 0;
}

// The command the parse chose.
int RunCommand(const CommandLine& p_oLine) {
    const std::string& file = p_oLine.file;
    const bool fromRegistry = p_oLine.fromRegistry;
    // Must stand before the plain show below: parsed() is true for both uses, and the stray KEY or
    // --headers would otherwise be ignored without a word.
    if (p_oLine.show->parsed() && (p_oLine.headersOption->count() > 0 || !p_oLine.keyText.empty())) {
        return ShowFollowing(p_oLine);
    }
    if (p_oLine.show->parsed()) {
        return Show(ShownPath(file, fromRegistry), p_oLine.json);
    }
    if (p_oLine.load->parsed()) {
        return Load(file, ParseKey(p_oLine.keyText), p_oLine.json, fromRegistry);
    }
    if (p_oLine.reset->parsed()) {
        return Reset(file, ParseKey(p_oLine.keyText), fromRegistry);
    }
    // Only save is left at this point. A further subcommand needs its own test above, or it would
    // end up here and write to the file.
    return Save(file, ParseKey(p_oLine.keyText), fromRegistry);
}

// The command run; a failure is told on one line with its status.
int Run(const CommandLine& p_oLine) {
    try {
        const int rc = RunCommand(p_oLine);
        // Output may still sit in the buffer, and a full disk shows only when it is written.
        // Flushing before the test turns such a loss into an error instead of a success status.
        // After save or reset the layout file has already been changed by then.
        std::cout.flush();
        if (!std::cout) {
            return kolvex::tools::Error(kTool, "cannot write to standard output");
        }
        return rc;
    } catch (const Refusal& e) {
        return kolvex::tools::Error(kTool, e.sMessage);
    } catch (const UsageError& e) {
        return kolvex::tools::UsageError(kTool, e.sMessage);
    } catch (const kx::AutomationError& e) {
        return kolvex::tools::Error(kTool, e.Description() + " (error " + std::to_string(e.Number()) + ")");
    } catch (const kolvex::layouttool::InputError& e) {
        // InputError derives from std::runtime_error, so this clause must stay ahead of the one
        // for std::exception, or the words about standard input would be lost.
        return kolvex::tools::Error(kTool, std::string("invalid columns on standard input: ") + e.what());
    } catch (const std::exception& e) {
        return kolvex::tools::Error(kTool, e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    // These names must match the subcommands that CommandLine adds, as they are what the first
    // word is checked against before the real parse.
    const std::vector<std::string> commands{"show", "load", "save", "reset"};
    if (std::optional<std::string> unknown = kolvex::tools::UnknownCommand(argc, argv, commands)) {
        return kolvex::tools::ReportUnknownCommand(kTool, *unknown, commands);
    }
    // A status returned here ends the program before any command runs; without one, the fields of
    // line are filled and Run can use them.
    if (std::optional<int> status = kolvex::tools::ParseArguments(line.app, argc, argv)) {
        return *status;
    }
    return Run(line);
}
