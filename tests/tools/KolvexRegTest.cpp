/*
 * Runs the built command-line tool and checks its exit status, its two output streams and what it
 * leaves in the registry store. The fixture gives each test a temporary store; a test fills it
 * through the tool or the registry library, runs further commands and then reads the store in its
 * own process, so that a mistake in the tool's reading cannot hide one in its writing. Status 1
 * stands for an operation that failed, 2 for a wrong call. Keys opened in a test body must be
 * closed when it ends, because the fixture then counts the open handles.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>


#include "model/Registry.h"
#include "tests/support/RegistryData.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/registry/RegKey.h>

namespace reg = kx::registry;

namespace {

using Outcome = kxtest::ToolResult;

// GoogleTest makes a new fixture object for each test and with it a new m_tmp, so no test depends
// on what another one stored or on the order they run in.
class KolvexRegTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone but while m_tmp still exists. A count above
    // zero means that a key opened in this process was left open.
    void TearDown() override { EXPECT_EQ(reg::RegistryStore::Instance().OpenHandles(), 0U); }

    // Runs the built tool with the store of this test.
    Outcome Tool(const std::vector<std::string>& p_aArgs) {
        // The full path comes from the KX_BIN_DIR macro, so a tool of the same name on the search
        // path is not picked up.
        return kxtest::RunTool(std::string(KX_BIN_DIR) + "/kolvex-reg", p_aArgs, m_tmp.Dir());
    }


    // Every key below a root with every value: name -> (type, bytes), keys as "\\path".
    static std::map<std::string, std::pair<uint32_t, std::string>> Snapshot(reg::HKEY p_hRoot) {
        // A key has an entry of its own ending in a backslash, so that an empty key counts too; a
        // value follows its key after a bar. A value n in Software\Demo gives "\Software\",
        // "\Software\Demo\" and "\Software\Demo|n", next to "\" for the root. Two snapshots are
        // equal when keys, names, types and bytes are.
        std::map<std::string, std::pair<uint32_t, std::string>> all;
        // A std::function, since the lambda calls itself by name, which one declared with auto
        // could not do. It returns void because ASSERT_EQ leaves with a bare return; a failure
        // ends that one call, and its callers carry on.
        std::function<void(const reg::Key&, const std::string&)> walk = [&](const reg::Key& p_k,
                                                                            const std::string& p_sPath) {
            all[p_sPath + "\\"] = {0, "key"};
            std::vector<reg::RegValue> values;
            std::vector<std::string> subKeys;
            ASSERT_EQ(p_k.Values(values), 0);
            ASSERT_EQ(p_k.SubKeyNames(subKeys), 0);
            for (const auto& v : values) {
                all[p_sPath + "|" + v.sName] = {v.nType, v.sData};
            }
            for (const auto& s : subKeys) {
                reg::Key child;
                // The handle of each level stays open while the keys below it are walked; child is
                // a new object in every round.
                ASSERT_EQ(reg::Key::Open(p_k.Get(), s, reg::KEY_READ, child), 0);
                walk(child, p_sPath + "\\" + s);
            }
        };
        reg::Key root;
        // EXPECT rather than ASSERT, because this function returns a map. The empty path opens the
        // root itself.
        EXPECT_EQ(reg::Key::Open(p_hRoot, "", reg::KEY_READ, root), 0);
        walk(root, "");
        return all;
    }

    std::string Write(const std::string& p_sName, const std::string& p_sBytes) {
        std::string path = (m_tmp.Dir() / p_sName).string();
        // Binary mode keeps line ends and zero bytes as given. The unnamed stream is destroyed at
        // the end of the statement, so the file is complete and closed before the tool gets its
        // path.
        std::ofstream(path, std::ios::binary) << p_sBytes;
        return path;
    }

    kxtest::TempRegistry m_tmp;
};

} // namespace

// The tool's resolve command takes one location whose last part is the value name, while add takes
// key and name apart; both must reach the same value.
TEST_F(KolvexRegTest, AddedPathResolvesForTheAddOn) {
    Outcome add = Tool({"add", "HKCU\\Software\\Demo", "/v", "LayoutFile", "/d", "/srv/app/layout.dat"});
    EXPECT_EQ(add.nStatus, 0) << add.sErr;
    Outcome resolve = Tool({"resolve", "HKEY_CURRENT_USER\\Software\\Demo\\LayoutFile"});
    EXPECT_EQ(resolve.nStatus, 0);
    // The terminating zero is not printed: 19 characters and a line break come out, though 20
    // bytes are stored.
    EXPECT_EQ(resolve.sOut, "/srv/app/layout.dat\n");
    // Stored as that tool stores texts: with a terminating zero byte.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\Demo", "LayoutFile"),
              std::string("/srv/app/layout.dat\0", 20));

    Outcome missing = Tool({"resolve", "HKEY_CURRENT_USER\\Software\\Demo\\Other"});
    // A missing value still gives an empty line on stdout, and the reason goes to stderr, so the
    // status is what tells it from an empty text.
    EXPECT_EQ(missing.nStatus, 1);
    EXPECT_EQ(missing.sOut, "\n");
    EXPECT_FALSE(missing.sErr.empty());
}

TEST_F(KolvexRegTest, SwitchesInAnyFormAndTheirValuesWhateverTheyLookLike) {
    // The word after a switch that takes a value is consumed whatever it looks like: "/f" becomes
    // the value's name and "/ve" its data. Dash and slash, upper and lower case are mixed on
    // purpose, in the root name too.
    EXPECT_EQ(Tool({"add", "hkey_local_machine\\Software\\K", "-V", "/f", "/D", "/ve"}).nStatus, 0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\K", "/f"), std::string("/ve\0", 4));
    // 0x12C is 300, or 1 * 256 + 44, stored with the low byte first as 2C 01 00 00. The expected
    // string needs its explicit length, or it would end at the first zero.
    EXPECT_EQ(Tool({"add", "HKLM\\Software\\K", "/v", "n", "/t", "reg_dword", "/d", "0x12C"}).nStatus, 0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\K", "n"), std::string("\x2C\x01\0\0", 4));
    // The largest number a DWORD holds; the next one up is among the usage errors below.
    EXPECT_EQ(Tool({"add", "HKLM\\Software\\K", "/v", "big", "/t", "REG_DWORD", "/d", "4294967295"}).nStatus,
              0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\K", "big"), "\xFF\xFF\xFF\xFF");
    // Two digits make one byte, in either letter case, and binary data get no terminating zero:
    // 00ff7A gives three bytes.
    EXPECT_EQ(Tool({"add", "HKLM\\Software\\K", "/v", "bin", "/t", "REG_BINARY", "/d", "00ff7A"}).nStatus, 0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\K", "bin"), std::string("\0\xFF\x7A", 3));
    uint32_t type = 0;
    EXPECT_EQ(Tool({"add", "HKLM\\Software\\K", "/ve", "/t", "REG_EXPAND_SZ", "/d", "%HOME%"}).nStatus, 0);
    // The variable is stored as written, not expanded: six characters and the zero. A REG_SZ would
    // have the same bytes, hence the separate check of the type.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\K", "", &type), std::string("%HOME%\0", 7));
    EXPECT_EQ(type, static_cast<uint32_t>(reg::REG_EXPAND_SZ));
    // A bare root is a key: the value lies directly under it.
    EXPECT_EQ(Tool({"add", "HKCU", "/v", "Top", "/d", "/srv/top.dat"}).nStatus, 0);
    EXPECT_EQ(Tool({"resolve", "HKEY_CURRENT_USER\\Top"}).sOut, "/srv/top.dat\n");
}

TEST_F(KolvexRegTest, AddLeavesAnExistingValueAloneWithoutForce) {
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\F", "/v", "v", "/d", "old"}).nStatus, 0);
    // Value names compare without regard to case, so V meets the value stored as v and the add is
    // refused.
    Outcome again = Tool({"add", "HKCU\\Software\\F", "/v", "V", "/d", "new"});
    EXPECT_EQ(again.nStatus, 1);
    // The refusal must name the switch that would allow the overwrite.
    EXPECT_NE(again.sErr.find("/f"), std::string::npos);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\F", "v"), std::string("old\0", 4));
    EXPECT_EQ(Tool({"add", "HKCU\\Software\\F", "/v", "V", "/d", "new", "/F"}).nStatus, 0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\F", "v"), std::string("new\0", 4));
    EXPECT_EQ(Tool({"add", "HKCU\\Software\\F"}).nStatus, 0); // the key alone: nothing to refuse
}

TEST_F(KolvexRegTest, UsageErrorsExitWithTwo) {
    // One mistake a row, among them an unknown root, /v without a name, /v together with /ve, a
    // type that add does not take, 4294967296 as one more than a DWORD holds, and three
    // hexadecimal digits, which do not fill whole bytes.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"add"},
        {"add", "HKEY_NOWHERE\\Software"},
        {"add", "HKCU\\Software", "/v"},
        {"add", "HKCU\\Software", "/v", "a", "/ve"},
        {"add", "HKCU\\Software", "/t", "REG_MULTI_SZ", "/d", "x"},
        {"add", "HKCU\\Software", "/v", "n", "/t", "REG_DWORD", "/d", "12x"},
        {"add", "HKCU\\Software", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
        {"add", "HKCU\\Software", "/v", "b", "/t", "REG_BINARY", "/d", "abc"},
        {"add", "HKCU\\Software", "extra"},
        {"query", "HKCU\\Software", "/d", "x"},
        {"export", "HKCU\\Software"},
        {"resolve"},
    };
    for (const auto& args : cases) {
        Outcome o = Tool(args);
        // The first row has no words at all, so args[0] may be read only after the check for
        // empty.
        EXPECT_EQ(o.nStatus, 2) << (args.empty() ? "(none)" : args[0]) << " " << o.sErr;
        EXPECT_FALSE(o.sErr.empty());
    }
    // This must stay ahead of any command that stores something: the absent file shows that no row
    // wrote before its mistake was found.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Store()));
    Outcome help = Tool({"--help"});
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.sOut.find("kolvex-reg add KEY"), std::string::npos);
    // Help is given although import lacks its file name here; asking for help comes before the
    // check for missing arguments.
    EXPECT_EQ(Tool({"import", "--help"}).nStatus, 0);
}

TEST_F(KolvexRegTest, QueryListsValuesAndSubkeys) {
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Q", "/ve", "/d", "dflt"}).nStatus, 0);
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Q", "/v", "n", "/t", "REG_DWORD", "/d", "300"}).nStatus, 0);
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Q\\Sub"}).nStatus, 0);
    // The lower-case path finds the key. The output gives the root its full name, repeats the rest
    // as it was asked for and adds the subkey as it was stored, hence "software\q\Sub" below.
    Outcome all = Tool({"query", "hkcu\\software\\q"});
    EXPECT_EQ(all.nStatus, 0);
    EXPECT_NE(all.sOut.find("    (Default)    REG_SZ    dflt\n"), std::string::npos) << all.sOut;
    // Numbers are listed in hexadecimal whatever form they were added in: 300 comes out as 0x12c.
    EXPECT_NE(all.sOut.find("    n    REG_DWORD    0x12c\n"), std::string::npos) << all.sOut;
    EXPECT_NE(all.sOut.find("HKEY_CURRENT_USER\\software\\q\\Sub\n"), std::string::npos) << all.sOut;
    // N finds n, and the line shows the stored spelling. The default value must stay out, since
    // one value was asked for.
    Outcome one = Tool({"query", "HKCU\\Software\\Q", "/v", "N"});
    EXPECT_EQ(one.nStatus, 0);
    EXPECT_NE(one.sOut.find("    n    REG_DWORD    0x12c"), std::string::npos);
    EXPECT_EQ(one.sOut.find("(Default)"), std::string::npos);
    // Asking for something that is not there is a failed operation, so status 1 and not 2.
    EXPECT_EQ(Tool({"query", "HKCU\\Software\\Q", "/v", "missing"}).nStatus, 1);
    EXPECT_EQ(Tool({"query", "HKCU\\Software\\Missing"}).nStatus, 1);
}

TEST_F(KolvexRegTest, DeleteNeedsForceAndReportsWhatIsMissing) {
    // Adding to Sub creates D above it as well, which gives the later deletion a key with a
    // subkey.
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\D\\Sub", "/v", "v", "/d", "x"}).nStatus, 0);
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\D", "/v", "w", "/d", "x"}).nStatus, 0);
    // Without /f the command must leave the value in place; the next line checks the data, which
    // the status alone would not show.
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\D", "/v", "w"}).nStatus, 1);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\D", "w"), std::string("x\0", 2));
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\D", "/v", "w", "/f"}).nStatus, 0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\D", "w"), "<missing>");
    // Deleting the same value again fails, so a caller can tell a removal from a name that was not
    // there.
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\D", "/v", "w", "/f"}).nStatus, 1);
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\D", "-f"}).nStatus, 0); // with its subkeys
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\D\\Sub", "v"), "<missing>");
    EXPECT_EQ(Tool({"delete", "HKCU\\Software\\D", "/f"}).nStatus, 1);
    // A bare root is refused even with /f.
    EXPECT_EQ(Tool({"delete", "HKCU", "/f"}).nStatus, 1);
}

TEST_F(KolvexRegTest, ExportedFilesImportToTheSameStore) {
    // Quotes and backslashes stand in the name and in the data. Both are escaped in the file, so
    // an escape missed by export or import shows up as a changed value.
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Round", "/v", "quoted \"name\" \\ here", "/d", "C:\\dir\\\"x\""})
                  .nStatus,
              0);
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Round", "/ve", "/d", "Größe"}).nStatus, 0);
    ASSERT_EQ(
        Tool({"add", "HKCU\\Software\\Round\\Numbers", "/v", "n", "/t", "REG_DWORD", "/d", "0xdeadbeef"})
            .nStatus,
        0);
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Round\\Numbers", "/v", "e", "/t", "REG_EXPAND_SZ", "/d", "%X%é"})
                  .nStatus,
              0);
    {
        // The block ends the life of r and k, so their handles are closed before the snapshot and
        // the tool runs that follow.
        kolvex::Registry r; // the add-on's own writes: no terminating zero
        ASSERT_TRUE(r.UpdateKey(reg::HKEY_CURRENT_USER, "Software\\Round", "Layout", "/srv/l.dat"));
        reg::Key k;
        ASSERT_EQ(reg::Key::Create(reg::HKEY_CURRENT_USER, "Software\\Round\\Raw", reg::KEY_ALL_ACCESS, k),
                  0);
        std::string bytes;
        // 300 rounds pass through all 256 byte values and then 0 to 43 again, since the cast keeps
        // the low eight bits.
        for (int i = 0; i < 300; ++i) {
            bytes.push_back(static_cast<char>(i));
        }
        ASSERT_EQ(k.Set("long", reg::REG_BINARY, bytes), 0); // wraps over several lines
        // Present but without bytes, which must not come back as a missing value.
        ASSERT_EQ(k.Set("empty", reg::REG_BINARY, ""), 0);
        // Two bytes where a DWORD has four: the type and the odd length must both survive.
        ASSERT_EQ(k.Set("short dword", reg::REG_DWORD, "\x01\x02"), 0);
        ASSERT_EQ(k.Set("multi", reg::REG_MULTI_SZ, std::string("a\0b\0\0", 5)), 0);
        // The low 16 bits of this type equal REG_SZ, so cutting the number short would turn the
        // byte into a text.
        ASSERT_EQ(k.Set("odd type", 0x20001, "\x7F"), 0);
        ASSERT_EQ(k.Set("two lines", reg::REG_SZ, std::string("a\r\nb\0", 5)), 0);
        // Reading the data as a C string would stop at the first zero and lose the b.
        ASSERT_EQ(k.Set("inner zero", reg::REG_SZ, std::string("a\0b\0", 4)), 0);
        ASSERT_EQ(k.Set("beyond the code page", reg::REG_SZ, std::string("日本語\0", 10)), 0);
    }
    // Covers the whole root although one key is exported, so the comparison after the import also
    // shows that nothing beside that key changed.
    auto before = Snapshot(reg::HKEY_CURRENT_USER);
    std::string file = (m_tmp.Dir() / "round.reg").string();
    Outcome exported = Tool({"export", "HKCU\\Software\\Round", file});
    ASSERT_EQ(exported.nStatus, 0) << exported.sErr;
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(kxtest::ReadText(file).substr(0, 2), "\xFF\xFE");

    ASSERT_EQ(Tool({"delete", "HKCU\\Software\\Round", "/f"}).nStatus, 0);
    // Makes sure the deletion took effect; otherwise the comparison below could pass without the
    // import doing anything.
    ASSERT_NE(Snapshot(reg::HKEY_CURRENT_USER), before);
    Outcome imported = Tool({"import", file});
    ASSERT_EQ(imported.nStatus, 0) << imported.sErr;
    EXPECT_EQ(Snapshot(reg::HKEY_CURRENT_USER), before);

    std::string again = (m_tmp.Dir() / "again.reg").string();
    ASSERT_EQ(Tool({"export", "HKCU\\Software\\Round", again}).nStatus, 0);
    // Equal bytes show that the order of keys and values and the line wrapping are stable across
    // the round trip.
    EXPECT_EQ(kxtest::ReadText(again), kxtest::ReadText(file));
}

TEST_F(KolvexRegTest, ImportReadsRegedit4AndDeletions) {
    ASSERT_EQ(Tool({"add", "HKLM\\Software\\Gone\\Deep", "/v", "v", "/d", "x"}).nStatus, 0);
    ASSERT_EQ(Tool({"add", "HKLM\\Software\\Keep", "/v", "old", "/d", "x"}).nStatus, 0);
    // The literal is split after \x9F because a hexadecimal escape takes in every digit that
    // follows, and the e would count as one. The backslash at the end of the "bin" line continues
    // the data on the next line.
    std::string file = Write("four.reg", "REGEDIT4\n"
                                         "; a comment\n"
                                         "\n"
                                         "[-HKEY_LOCAL_MACHINE\\Software\\Gone]\n"
                                         "\"ignored\"=\"under a deleted key\"\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Keep]\n"
                                         "\"old\"=-\n"
                                         "@=\"Gr\xC3\xB6\xC3\x9F"
                                         "e\"\n"
                                         "\"Path\"=\"C:\\\\Program Files\\\\x\"\n"
                                         "\"n\" = dword:0000012c\n"
                                         "\"bin\"=hex:01,02,\\\n"
                                         "  03,04\n"
                                         "\"exp\"=hex(2):25,48,e4,00\n");
    Outcome o = Tool({"import", file});
    ASSERT_EQ(o.nStatus, 0) << o.sErr;
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Gone\\Deep", "v"), "<missing>");
    // A value line under a deleted key is passed over without an error.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Gone", "ignored"), "<missing>");
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Keep", "old"), "<missing>");
    // The file has no byte order mark, yet its quoted texts are read as UTF-8: five letters, two
    // of them of two bytes, and the zero make eight.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Keep", ""), std::string("Größe\0", 8));
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Keep", "Path"),
              std::string("C:\\Program Files\\x\0", 19));
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Keep", "n"), std::string("\x2C\x01\0\0", 4));
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Keep", "bin"), "\x01\x02\x03\x04");
    // The single byte e4 is ä in the code page and becomes C3 A4 in the store, so four bytes in
    // the file turn into five.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_LOCAL_MACHINE, "Software\\Keep", "exp"),
              std::string("%Hä\0", 5)); // code-page bytes in the file, UTF-8 in the store
}

TEST_F(KolvexRegTest, ImportReadsUtf16FilesWithUtf16TextData) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CLASSES_ROOT\\Kolvex.Test]\r\n"
                       "@=\"\xC3\x84rger\"\r\n"
                       "\"exp\"=hex(2):25,00,48,00,e4,00,00,00\r\n";
    std::string utf16 = "\xFF\xFE";
    // Adding a zero byte turns ASCII into UTF-16 but would be wrong for the two UTF-8 bytes of Ä,
    // so that letter is left out of both loops.
    for (unsigned char c :
         std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\Kolvex.Test]"
                     "\r\n@=\"")) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
    }
    utf16 += std::string("\xC4\0", 2); // A with diaeresis, one UTF-16 unit
    for (unsigned char c : std::string("rger\"\r\n\"exp\"=hex(2):25,00,48,00,e4,00,00,00\r\n")) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
    }
    Outcome o = Tool({"import", Write("five.reg", utf16)});
    ASSERT_EQ(o.nStatus, 0) << o.sErr;
    // The merged classes view writes to the user's classes.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "Software\\Classes\\Kolvex.Test", ""), std::string("Ärger\0", 7));
    // Under the version 5 header hex(2) data are UTF-16: 25,00 48,00 e4,00 00,00 stand for %, H, ä
    // and the zero. REGEDIT4 data have one byte for each of these.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CLASSES_ROOT, "Kolvex.Test", "exp"), std::string("%Hä\0", 5));

    // An older file in the ANSI code page.
    ASSERT_EQ(Tool({"import", Write("ansi.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"t\"=\"Gr\xF6\xDF"
                                                "e\"\r\n")})
                  .nStatus,
              0);
    // F6 DF is not valid UTF-8, so these bytes go through the code page. The REGEDIT4 file of the
    // test before had UTF-8 letters, and both give the same stored bytes.
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, "A", "t"), std::string("Größe\0", 8));

    // The same file in UTF-8 reads the same.
    ASSERT_EQ(Tool({"delete", "HKCR\\Kolvex.Test", "/f"}).nStatus, 0);
    // The key was deleted just before, so the text found below can come from this file alone. EF
    // BB BF is the UTF-8 byte order mark.
    ASSERT_EQ(Tool({"import", Write("five8.reg", "\xEF\xBB\xBF" + text)}).nStatus, 0);
    EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CLASSES_ROOT, "Kolvex.Test", ""), std::string("Ärger\0", 7));
}

TEST_F(KolvexRegTest, ABadFileChangesNothing) {
    // In the second row "a" is good and stands before the bad line, so a tool that wrote while it
    // read would leave it behind. In the fifth, 300 does not fit into a byte.
    const std::vector<std::string> files{
        "not a registry file\n[HKEY_CURRENT_USER\\Software\\X]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"ok\"\n\"b\"=dword:xyz\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"ok\"\n[HKEY_NOWHERE\\Y]\n",
        "REGEDIT4\n\"a\"=\"value before a key\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=hex:1,2,300\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X\n",
    };
    for (size_t i = 0; i < files.size(); ++i) {
        Outcome o = Tool({"import", Write("bad" + std::to_string(i) + ".reg", files[i])});
        // The call is well formed and the file is at fault, hence 1 and not 2.
        EXPECT_EQ(o.nStatus, 1) << i;
        EXPECT_FALSE(o.sErr.empty()) << i;
    }
    EXPECT_EQ(Tool({"import", (m_tmp.Dir() / "missing.reg").string()}).nStatus, 1);
    // No store file existed at the start, so creating even an empty one would count as a change.
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Store()));
}

// Every case: what the tool is given, its status and message, and what the store holds
// afterwards; where it failed, the store file is unchanged byte for byte.
TEST_F(KolvexRegTest, EachInputGetsItsStatusAndMessageAndAFailureChangesNothing) {
    struct Stored {
        std::string sKey; // below HKEY_CURRENT_USER
        std::string sName;
        std::string sData; // "<missing>" for none
    };
    // A row of the table. sMessage may be a fragment, since it need only occur somewhere in the
    // stream; an empty aAfter checks no single values.
    struct Case {
        const char* sWhat;
        std::string sFile; // written to case.reg and imported, when there is no p_aArgs
        std::vector<std::string> aArgs;
        int nStatus;
        std::string sMessage; // in stderr, or in stdout for a success
        std::vector<Stored> aAfter;
    };
    const std::string reg4 = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\New]\n";
    // The rows pin down where comments may stand: a semicolon may follow a value, a hash may not,
    // and inside quotes both are plain text. A comment that ends in a backslash does not swallow
    // the next line.
    const std::vector<Case> cases{
        {"a root key deleted on the last line", reg4 + "\"x\"=\"1\"\n[-HKEY_CURRENT_USER]\n", {}, 1,
         "case.reg: line 4: a root key cannot be deleted (nothing imported)",
         {{"Software\\New", "x", "<missing>"}}},
        {"the classes root deleted", reg4 + "\"x\"=\"1\"\n[-HKEY_CLASSES_ROOT]\n", {}, 1,
         "line 4: a root key cannot be deleted", {}},
        {"a blank line before the header", "\n" + reg4 + "\"x\"=\"1\"\n", {}, 1,
         "the header \"REGEDIT4\" must be the first line", {{"Software\\New", "x", "<missing>"}}},
        {"a header in the middle", "[HKEY_CURRENT_USER\\Software\\New]\nREGEDIT4\n", {}, 1,
         "must be the first line", {}},
        {"no header at all", "[HKEY_CURRENT_USER\\Software\\New]\n", {}, 1, "not a registry file", {}},
        {"a bad value after good ones", reg4 + "\"x\"=\"1\"\n\"y\"=dword:12345678\n\"z\"=dword:xyz\n", {}, 1,
         "line 5: expected hexadecimal digits (nothing imported)", {{"Software\\New", "y", "<missing>"}}},
        {"# after a value", reg4 + "\"x\"=\"1\" #note\n", {}, 1, "line 3: unexpected text after the value", {}},
        {"# right after a number", reg4 + "\"n\"=dword:00000004#note\n", {}, 1, "line 3:", {}},
        {"a key line without its bracket", reg4 + "[HKEY_CURRENT_USER\\Software\\Other\n", {}, 1,
         "line 3: a key line must end with ']'", {}},
        {"an unknown root", reg4 + "\"x\"=\"1\"\n[HKEY_NOWHERE\\Y]\n", {}, 1,
         "line 4: \"HKEY_NOWHERE\\Y\" is not a registry key (nothing imported)", {}},
        {"comments where the registry editor has them",
         "  REGEDIT4\n; first\n[HKEY_CURRENT_USER\\Software\\New]\n  # hash comment\n\"a\"=\"b\";note\n"
         "\"n\"=dword:00000004 ;note\n; a comment ending in a backslash \\\n\"after\"=\"kept\"\n"
         "\"in;quotes#\"=\"x;y#z\"  ; real comment\n\"bin\"=hex:01,\\\n  02 ; end\n",
         {}, 0, "The operation completed successfully.",
         {{"Software\\New", "a", std::string("b\0", 2)},
          {"Software\\New", "n", std::string("\4\0\0\0", 4)},
          {"Software\\New", "after", std::string("kept\0", 5)},
          {"Software\\New", "in;quotes#", std::string("x;y#z\0", 6)},
          {"Software\\New", "bin", "\x01\x02"}}},
        {"a text beyond the code page", "", {"add", "HKCU\\Software\\New", "/v", "U", "/d", "日本語"}, 0,
         "completed successfully", {{"Software\\New", "U", std::string("日本語\0", 10)}}},
        {"text data that are not UTF-8", "", {"add", "HKCU\\Software\\New", "/v", "U", "/d", "\xE4"}, 2,
         "must be UTF-8", {{"Software\\New", "U", "<missing>"}}},
        {"resolving a text beyond the code page", "", {"resolve", "HKEY_CURRENT_USER\\Software\\Keep\\Far"}, 1,
         "a text that the ANSI code page cannot carry", {}},
        {"resolving a text within it", "", {"resolve", "HKEY_CURRENT_USER\\Software\\Keep\\Near"}, 0,
         "/srv/Größe.dat\n", {}},
        {"an abbreviated root in a location", "", {"resolve", "HKCU\\Software\\Keep\\Near"}, 1, "full root name",
         {}},
        {"the version", "", {"--version"}, 0, "kolvex-reg " KOLVEX_VERSION "\n", {}},
        {"an unknown command", "", {"frobnicate"}, 2, "unknown command \"frobnicate\"", {}},
    };
    // These go under Keep, because the clean-up after each case deletes New.
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Keep", "/v", "Far", "/d", "/srv/日本語.dat"}).nStatus, 0);
    ASSERT_EQ(Tool({"add", "HKCU\\Software\\Keep", "/v", "Near", "/d", "/srv/Größe.dat"}).nStatus, 0);
    for (const auto& c : cases) {
        // Read anew for every case, since successful cases and the clean-up change the store.
        const std::string before = kxtest::ReadText(m_tmp.Store());
        std::vector<std::string> args = c.aArgs;
        if (args.empty()) {
            args = {"import", Write("case.reg", c.sFile)};
        }
        Outcome o = Tool(args);
        EXPECT_EQ(o.nStatus, c.nStatus) << c.sWhat << ": " << o.sErr;
        const std::string& text = c.nStatus == 0 ? o.sOut : o.sErr;
        EXPECT_NE(text.find(c.sMessage), std::string::npos) << c.sWhat << ": " << text;
        if (c.nStatus != 0) {
            // Comparing inside EXPECT_TRUE keeps the whole content of the store out of the failure
            // message.
            EXPECT_TRUE(kxtest::ReadText(m_tmp.Store()) == before) << c.sWhat << ": the store changed";
        }
        for (const auto& s : c.aAfter) {
            EXPECT_EQ(kxtest::RegistryData(reg::HKEY_CURRENT_USER, s.sKey, s.sName), s.sData) << c.sWhat << ": " << s.sName;
        }
        // The status is not checked: after most failures New does not exist and the deletion
        // itself fails.
        Tool({"delete", "HKCU\\Software\\New", "/f"}); // for the next case, when it made one
    }
}

// A whole root with every awkward name goes out, into an empty store and out again: the
// same keys and values, and the same bytes.
TEST_F(KolvexRegTest, AWholeRootRoundTripsByteForByteWhateverItsNames) {
    {
        reg::Key k;
        // Creates five nested keys. A line break, a quote, a leading dash, a semicolon and a hash
        // are characters that can carry meaning in a registry file and must come back as part of
        // the names.
        ASSERT_EQ(reg::Key::Create(reg::HKEY_CURRENT_USER, "Software\\Odd\nKey\\\"quoted\\-dash\\semi;#",
                                   reg::KEY_ALL_ACCESS, k),
                  0);
        ASSERT_EQ(k.Set("two\nlines", reg::REG_SZ, std::string("x\0", 2)), 0);
        // Holds a real carriage return and also a backslash followed by n, which must not be
        // mistaken for the real line break of the value before.
        ASSERT_EQ(k.Set("cr\rand \\n literally", reg::REG_SZ, std::string("y\0", 2)), 0);
        // The length of 11 counts the zero in the middle; without it the name would end at "zero".
        ASSERT_EQ(k.Set(std::string("zero\0inside", 11), reg::REG_DWORD, "\1\0\0\0"), 0);
        // Unescaped, this last backslash would take the closing quote of the file's text with it.
        ASSERT_EQ(k.Set("ends in a backslash", reg::REG_SZ, std::string("c:\\\0", 4)), 0);
        ASSERT_EQ(k.Set("; # \" \\", reg::REG_SZ, std::string("; # \" \\ \0", 10)), 0);
        ASSERT_EQ(k.Set("日本語", reg::REG_EXPAND_SZ, std::string("%日本%\0", 9)), 0);
        ASSERT_EQ(k.Set("lines in data", reg::REG_SZ, std::string("a\r\nb\0", 5)), 0);
        reg::Key other;
        // The control character ends the key name, where trimming a line would remove it.
        ASSERT_EQ(reg::Key::Create(reg::HKEY_CURRENT_USER, "Software\\Z\r", reg::KEY_ALL_ACCESS, other), 0);
        ASSERT_EQ(other.Set("", reg::REG_SZ, std::string("default\0", 8)), 0);
    }
    auto before = Snapshot(reg::HKEY_CURRENT_USER);
    std::string first = (m_tmp.Dir() / "first.reg").string();
    Outcome exported = Tool({"export", "HKCU", first});
    ASSERT_EQ(exported.nStatus, 0) << exported.sErr;

    kxtest::TempRegistry fresh; // an empty store from here on
    // The exported file lies in the directory of m_tmp, which lives on beside the new store, so it
    // can still be read.
    Outcome imported = Tool({"import", first});
    ASSERT_EQ(imported.nStatus, 0) << imported.sErr;
    EXPECT_EQ(Snapshot(reg::HKEY_CURRENT_USER), before);
    std::string second = (m_tmp.Dir() / "second.reg").string();
    ASSERT_EQ(Tool({"export", "HKCU", second}).nStatus, 0);
    // Compares exports of two separate stores, so the bytes depend on the content and not on how
    // the store came about.
    EXPECT_TRUE(kxtest::ReadText(second) == kxtest::ReadText(first));
}
