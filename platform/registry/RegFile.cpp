/*
 * Reads registry files into a flat list of entries and writes sections back as such a file.
 * Reading goes from FileText, which settles the encoding, through ParseRegFile, which splits
 * lines, tracks the current key and joins continued values, to a LineParser for each key or value.
 * Writing goes through KeyLine and ValueLine into one UTF-8 text that becomes UTF-16 at the end.
 * In between, text data are UTF-8 and dwords are little-endian bytes. Malformed input throws
 * RegFileError, with the line number where one is known.
 */
#include <kolvex/registry/RegFile.h>

#include <cstdio>
#include <optional>

#include <kolvex/automation/CodePage.h>
#include <kolvex/registry/RegistryTypes.h>
#include <kolvex/registry/Utf8Text.h>

namespace kx::registry {

namespace {

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";

std::string_view Trim(std::string_view p_s) {
    size_t b = p_s.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        return {};
    }
    size_t e = p_s.find_last_not_of(" \t");
    return p_s.substr(b, e - b + 1);
}

// p_sWord must be in lower case: only the characters of p_s are folded, and only A to Z.
bool StartsWithNoCase(std::string_view p_s, size_t p_nAt, std::string_view p_sWord) {
    if (p_s.size() < p_nAt + p_sWord.size()) {
        return false;
    }
    for (size_t i = 0; i < p_sWord.size(); ++i) {
        char c = p_s[p_nAt + i];
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != p_sWord[i]) {
            return false;
        }
    }
    return true;
}

// The file as UTF-8 text.
std::string FileText(std::string_view p_sBytes) {
    auto fromUtf16 = [](std::string units) {
        auto text = Utf16LeToUtf8(units);
        if (!text) {
            throw RegFileError("the file is not valid UTF-16 text");
        }
        return *text;
    };
    if (p_sBytes.substr(0, 2) == "\xFF\xFE") {
        return fromUtf16(std::string(p_sBytes.substr(2)));
    }
    if (p_sBytes.substr(0, 2) == "\xFE\xFF") {
        std::string units(p_sBytes.substr(2));
        // Swaps each pair so that one decoder serves both byte orders: 00 41 becomes 41 00. An odd
        // last byte stays in place for the decoder to judge.
        for (size_t i = 0; i + 1 < units.size(); i += 2) {
            std::swap(units[i], units[i + 1]);
        }
        return fromUtf16(units);
    }
    if (p_sBytes.substr(0, 3) == "\xEF\xBB\xBF") {
        p_sBytes.remove_prefix(3);
        if (!IsUtf8(p_sBytes)) {
            throw RegFileError("the file is not valid UTF-8 text");
        }
        return std::string(p_sBytes);
    }
    // Without a byte order mark, valid UTF-8 is preferred, and the code page is the last resort.
    if (IsUtf8(p_sBytes)) {
        return std::string(p_sBytes);
    }
    return AnsiCodec::Current().Decode(p_sBytes); // an older file in the ANSI code page
}

// A line up to a ';' comment outside quotes, without the blanks before the comment.
std::string_view CodePart(std::string_view p_s) {
    bool quoted = false;
    for (size_t i = 0; i < p_s.size(); ++i) {
        if (p_s[i] == '"') {
            quoted = !quoted;
        } else if (quoted && p_s[i] == '\\') {
            // Passes over the escaped character, so that an escaped quote does not end the quoted
            // part: in "a\";b" the semicolon is still data.
            ++i;
        } else if (!quoted && p_s[i] == ';') {
            return Trim(p_s.substr(0, i));
        }
    }
    return p_s;
}

// The escapes of a quoted text; names also know the control characters that a line
// cannot hold.
std::string Escaped(std::string_view p_s, bool p_bName) {
    std::string out;
    for (char c : p_s) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (p_bName && (c == '\n' || c == '\r' || c == '\0')) {
            out.push_back('\\');
            out.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : '0');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Parses one logical line from left to right. m_nAt is the next unread character, and each helper
// leaves it just behind what it took. An instance serves one call of KeyName or Value, since
// nothing sets the position back, and the text behind m_s must outlive it.
class LineParser {
public:
    LineParser(std::string_view p_sLine, int p_nLine, bool p_bUnicode)
        : m_s(p_sLine), m_nLine(p_nLine), m_bUnicode(p_bUnicode) {}

    // The key path of a key line's inside, after its '-' if any.
    std::string KeyName() {
        if (m_s.empty() || m_s[0] != '"') {
            return std::string(m_s);
        }
        std::string name = Quoted(true);
        if (m_nAt != m_s.size()) {
            Fail("unexpected text after the quoted key name");
        }
        return name;
    }

    // Needs a line that is not empty and starts with a quote or '@', which ParseRegFile checks
    // beforehand. The kind starts as rfValue and changes only for '-'.
    RegFileEntry Value(const std::string& p_sKey) {
        RegFileEntry e;
        e.eKind = RegFileEntry::EKind::rfValue;
        e.sKey = p_sKey;
        e.nLine = m_nLine;
        if (m_s[m_nAt] == '@') {
            ++m_nAt;
        } else {
            e.sName = Quoted(true);
        }
        Skip();
        Expect('=');
        Skip();
        if (m_nAt < m_s.size() && m_s[m_nAt] == '-') {
            ++m_nAt;
            e.eKind = RegFileEntry::EKind::rfDeleteValue;
        } else if (m_nAt < m_s.size() && m_s[m_nAt] == '"') {
            e.nType = REG_SZ;
            // The quoted form leaves out the terminating zero byte, so it is added here: "ab"
            // gives 3 bytes. ValueLine takes it off again.
            e.sData = Quoted(false) + std::string(1, '\0');
        } else if (StartsWithNoCase(m_s, m_nAt, "dword:")) {
            m_nAt += 6;
            e.nType = REG_DWORD;
            e.sData = Dword();
        } else if (StartsWithNoCase(m_s, m_nAt, "hex:")) {
            m_nAt += 4;
            e.nType = REG_BINARY;
            e.sData = Bytes();
        } else if (StartsWithNoCase(m_s, m_nAt, "hex(")) {
            m_nAt += 4;
            e.nType = HexNumber(')');
            Expect(')');
            Expect(':');
            e.sData = Bytes();
            // Text types are converted here so that their entries hold UTF-8, just like those from
            // a quoted string.
            if (IsTextType(e.nType)) {
                e.sData = TextData(e.sData);
            }
        } else {
            Fail("a value must be a \"string\", dword:, hex:, hex(n): or -");
        }
        Skip();
        if (m_nAt != m_s.size()) {
            Fail("unexpected text after the value");
        }
        return e;
    }

private:
    [[noreturn]] void Fail(const std::string& p_sWhat) const { throw RegFileError(p_sWhat, m_nLine); }
    void Skip() {
        while (m_nAt < m_s.size() && (m_s[m_nAt] == ' ' || m_s[m_nAt] == '\t')) {
            ++m_nAt;
        }
    }
    void Expect(char p_c) {
        if (m_nAt >= m_s.size() || m_s[m_nAt] != p_c) {
            Fail(std::string("expected '") + p_c + "'");
        }
        ++m_nAt;
    }
    std::string Quoted(bool p_bName) {
        Expect('"');
        std::string out;
        while (m_nAt < m_s.size() && m_s[m_nAt] != '"') {
            char c = m_s[m_nAt++];
            // A backslash before any other character stands for itself, and that character is read
            // next: in value data \n gives a backslash and an n, in a name a line feed.
            if (c == '\\' && m_nAt < m_s.size()) {
                char next = m_s[m_nAt];
                if (next == '\\' || next == '"') {
                    c = next;
                    ++m_nAt;
                } else if (p_bName && (next == 'n' || next == 'r' || next == '0')) {
                    c = next == 'n' ? '\n' : next == 'r' ? '\r' : '\0';
                    ++m_nAt;
                }
            }
            out.push_back(c);
        }
        Expect('"');
        return out;
    }
    // hex(n) data of a text type: UTF-16LE in version 5.00 files, the code page in older ones.
    std::string TextData(const std::string& p_sBytes) const {
        // The header line decides this, not the encoding of the file itself.
        if (!m_bUnicode) {
            return AnsiCodec::Current().Decode(p_sBytes);
        }
        auto text = Utf16LeToUtf8(p_sBytes);
        if (!text) {
            Fail("text data that are not UTF-16 (an odd number of bytes or a lone surrogate)");
        }
        return *text;
    }
    // Reads up to p_cEnd or the first character that is no hex digit, and leaves that one for the
    // caller. The check after each digit keeps v within 32 bits, so the 64-bit product cannot
    // overflow.
    uint32_t HexNumber(char p_cEnd) {
        uint64_t v = 0;
        size_t start = m_nAt;
        while (m_nAt < m_s.size() && m_s[m_nAt] != p_cEnd && HexDigit(m_s[m_nAt]) >= 0) {
            v = v * 16 + static_cast<uint64_t>(HexDigit(m_s[m_nAt]));
            if (v > 0xFFFFFFFFULL) {
                Fail("number too large");
            }
            ++m_nAt;
        }
        if (m_nAt == start) {
            Fail("expected hexadecimal digits");
        }
        return static_cast<uint32_t>(v);
    }
    std::string Dword() {
        size_t start = m_nAt;
        uint32_t v = HexNumber('\0');
        // Counts digits, not magnitude, so 000000001 is refused although its value is 1.
        if (m_nAt - start > 8) {
            Fail("a dword has at most 8 hexadecimal digits");
        }
        return DwordBytes(v);
    }
    // The text 01,ff gives two bytes. An empty list gives empty data, and a comma at the very end
    // is accepted, because the loop then finds nothing more to read.
    std::string Bytes() {
        std::string out;
        Skip();
        while (m_nAt < m_s.size()) {
            size_t start = m_nAt;
            uint32_t b = HexNumber(',');
            if (m_nAt - start > 2) {
                Fail("a byte has at most 2 hexadecimal digits");
            }
            out.push_back(static_cast<char>(b));
            Skip();
            if (m_nAt < m_s.size()) {
                Expect(',');
                Skip();
            }
        }
        return out;
    }

    std::string_view m_s;
    int m_nLine;
    bool m_bUnicode;
    size_t m_nAt = 0;
};

// A text value that a quoted string gives back exactly: UTF-8, one terminating zero byte,
// no other, and no line break.
bool PlainString(const std::string& p_sBytes) {
    if (p_sBytes.empty() || p_sBytes.back() != '\0') {
        return false;
    }
    // The first zero or line break has to be the final byte, which rules out all others in one
    // search. The length 3 is needed because the set itself holds a zero byte.
    return p_sBytes.find_first_of(std::string("\0\r\n", 3)) == p_sBytes.size() - 1 && IsUtf8(p_sBytes);
}

// hex bytes, wrapped as the registry editor wraps them.
std::string HexList(std::string p_sLine, const std::string& p_sBytes) {
    std::string out;
    for (size_t i = 0; i < p_sBytes.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof(buf), "%02x", static_cast<unsigned char>(p_sBytes[i]));
        p_sLine += buf;
        if (i + 1 < p_sBytes.size()) {
            p_sLine += ",";
            // A continued line starts with 2 blanks and grows by 3 characters a byte, so it breaks
            // after 25 bytes, at 77 characters plus the backslash. The break sits behind a comma,
            // so another byte follows each one.
            if (p_sLine.size() > 76) {
                out += p_sLine + "\\\r\n";
                p_sLine = "  ";
            }
        }
    }
    return out + p_sLine;
}

// Uses a readable form only when it gives the same data back. A REG_DWORD that is not 4 bytes
// long, or a REG_SZ without its final zero, falls through to hex(n), which keeps the type number.
std::string ValueLine(const std::string& p_sKey, const RegValue& p_v) {
    std::string line = p_v.sName.empty() ? "@=" : "\"" + Escaped(p_v.sName, true) + "\"=";
    if (p_v.nType == REG_SZ && PlainString(p_v.sData)) {
        return line + "\"" + Escaped(std::string_view(p_v.sData).substr(0, p_v.sData.size() - 1), false) + "\"";
    }
    if (p_v.nType == REG_DWORD && p_v.sData.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "dword:%08x", DwordOf(p_v.sData));
        return line + buf;
    }
    if (p_v.nType == REG_BINARY) {
        return HexList(line + "hex:", p_v.sData);
    }
    std::string data = p_v.sData;
    if (IsTextType(p_v.nType)) {
        auto units = Utf8ToUtf16Le(data);
        if (!units) {
            throw RegFileError("the value \"" + p_v.sName + "\" of " + p_sKey + " holds text data that are not UTF-8");
        }
        data = std::move(*units);
    }
    char buf[24];
    std::snprintf(buf, sizeof(buf), "hex(%x):", p_v.nType);
    return HexList(line + buf, data);
}

// Quoted when a name holds what a line cannot, or when the name would read as a deletion or
// as a quoted one (never for a key that starts with its root).
std::string KeyLine(const std::string& p_sKey) {
    bool plain = p_sKey.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
                 (p_sKey.empty() || (p_sKey[0] != '-' && p_sKey[0] != '"'));
    if (plain) {
        return "[" + p_sKey + "]";
    }
    return "[\"" + Escaped(p_sKey, true) + "\"]";
}

} // namespace

std::vector<RegFileEntry> ParseRegFile(std::string_view p_sFileBytes) {
    std::string text = FileText(p_sFileBytes);
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    // The <= gives an empty text one empty line, so lines[0] exists for every input. The views
    // point into text, which must therefore stay unchanged while they are used.
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find('\n', at);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        std::string_view line = rest.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        at = end + 1;
    }
    std::string_view header = Trim(lines[0]);
    bool unicode = header == kHeader5;
    if (!unicode && header != kHeader4) {
        // This search only picks a more helpful message; the file is refused either way.
        for (std::string_view later : lines) {
            if (Trim(later) == kHeader5 || Trim(later) == kHeader4) {
                throw RegFileError("the header \"" + std::string(Trim(later)) +
                                   "\" must be the first line of the file");
            }
        }
        throw RegFileError("not a registry file (the first line must be \"" + std::string(kHeader5) + "\" or \"" +
                           std::string(kHeader4) + "\")");
    }
    std::vector<RegFileEntry> entries;
    std::string key;
    bool inDeleted = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        // Fixed before continuation lines move i on, so an error in a joined value names the line
        // where it starts.
        int lineNo = static_cast<int>(i) + 1;
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 2) {
                throw RegFileError("a key line must end with ']'", lineNo);
            }
            std::string_view inside = line.substr(1, line.size() - 2);
            RegFileEntry e;
            e.nLine = lineNo;
            // Tests the raw text, so a quoted name that starts with '-' is a key and no deletion.
            inDeleted = !inside.empty() && inside[0] == '-';
            e.eKind = inDeleted ? RegFileEntry::EKind::rfDeleteKey : RegFileEntry::EKind::rfKey;
            e.sKey = LineParser(inDeleted ? inside.substr(1) : inside, lineNo, unicode).KeyName();
            key = e.sKey;
            entries.push_back(e);
            continue;
        }
        if (line[0] != '"' && line[0] != '@') {
            throw RegFileError("expected [KEY], \"name\"=value or @=value", lineNo);
        }
        // A value; a backslash at the end of its text (before any comment) joins the next line.
        std::string value(CodePart(line));
        while (!value.empty() && value.back() == '\\' && i + 1 < lines.size()) {
            value.pop_back();
            value += CodePart(Trim(lines[++i]));
        }
        if (key.empty()) {
            throw RegFileError("a value before the first [KEY]", lineNo);
        }
        // Parsed even under a deleted key, so a malformed value is reported there too.
        RegFileEntry e = LineParser(value, lineNo, unicode).Value(key);
        if (!inDeleted) { // values of a deleted key are not written back
            entries.push_back(e);
        }
    }
    return entries;
}

std::string WriteRegFile(const std::vector<RegFileSection>& p_aSections) {
    std::string text = std::string(kHeader5) + "\r\n\r\n";
    for (const auto& section : p_aSections) {
        text += KeyLine(section.sKey) + "\r\n";
        for (const auto& v : section.aValues) {
            text += ValueLine(section.sKey, v) + "\r\n";
        }
        text += "\r\n";
    }
    // ValueLine has already checked the value data, so a failure here comes from a name.
    auto units = Utf8ToUtf16Le(text);
    if (!units) {
        throw RegFileError("a key or value name is not UTF-8 text");
    }
    return "\xFF\xFE" + *units;
}

int HexDigit(char p_c) {
    if (p_c >= '0' && p_c <= '9') {
        return p_c - '0';
    }
    if (p_c >= 'a' && p_c <= 'f') {
        return p_c - 'a' + 10;
    }
    if (p_c >= 'A' && p_c <= 'F') {
        return p_c - 'A' + 10;
    }
    return -1;
}

// Lowest byte first: 10000 is 0x2710 and gives 10 27 00 00.
std::string DwordBytes(uint32_t p_nValue) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>((p_nValue >> (8 * i)) & 0xFF);
    }
    return bytes;
}

uint32_t DwordOf(std::string_view p_sBytes) {
    uint32_t v = 0;
    // Goes from the highest byte down, so 10 27 gives 0x2710. Missing bytes count as zero, and
    // those beyond the fourth are ignored.
    for (size_t i = std::min<size_t>(p_sBytes.size(), 4); i-- > 0;) {
        v = (v << 8) | static_cast<unsigned char>(p_sBytes[i]);
    }
    return v;
}

} // namespace kx::registry
