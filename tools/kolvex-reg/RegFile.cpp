/*
 * Converts between the bytes of a registry text file and lists of entries or sections, without
 * touching the store. For reading, ParseRegFile has FileText turn the bytes into UTF-8, splits and
 * joins lines, tracks the current key and hands each value line to a LineParser. For writing,
 * WriteRegFile builds UTF-8 text from ValueLine results and converts it to UTF-16LE in one go. The
 * two directions mirror each other in escaping, line wrapping and the encoding of text data, so a
 * change to one needs its counterpart. Errors leave as RegFileError, and no partial result is
 * returned.
 */
#include "tools/kolvex-reg/RegFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <iconv.h>

#include "platform/registry/RegistryTypes.h"
#include "tools/kolvex-reg/ValueText.h"

namespace kolvex::regtool {

namespace reg = kx::registry;

namespace {

constexpr const char* kHeader4 = "REGEDIT4";
// Besides identifying the file, this header makes the parser read the hex data of text types as
// UTF-16.
constexpr const char* kHeader5 = "Windows Registry Editor Version 5.00";

// Lets a unique_ptr close the converter when Convert throws. The pointer treats only null as
// empty, so the -1 of a failed iconv_open has to be tested before it takes over.
struct IconvCloser {
    void operator()(void* p_h) const { iconv_close(static_cast<iconv_t>(p_h)); }
};

// Converts the whole text in a single iconv call, so the output buffer must be large enough from
// the start: four bytes for each input byte plus 16. For "ab" to UTF-16LE it has 24 bytes, of
// which 20 stay unused, and the result is cut to 4.
std::string Convert(const char* p_sTo, const char* p_sFrom, const std::string& p_sIn) {
    iconv_t raw = iconv_open(p_sTo, p_sFrom);
    if (raw == reinterpret_cast<iconv_t>(-1)) {
        throw RegFileError(std::string("cannot convert from ") + p_sFrom + " to " + p_sTo);
    }
    std::unique_ptr<void, IconvCloser> handle(raw);
    // A copy, because iconv takes a pointer to non-const input and moves it forward.
    std::string in = p_sIn;
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // A sequence cut off at the end of the input also gives -1, so truncated text is refused like
    // invalid text.
    if (iconv(raw, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
        throw RegFileError(std::string("the text is not valid ") + p_sFrom);
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string Trim(const std::string& p_s) {
    size_t b = p_s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return {};
    }
    size_t e = p_s.find_last_not_of(" \t");
    return p_s.substr(b, e - b + 1);
}

// p_sWord must be in lower case, since only the text is folded, and only A to Z.
bool StartsWithNoCase(const std::string& p_s, size_t p_nAt, const std::string& p_sWord) {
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
std::string FileText(const std::string& p_sBytes) {
    auto starts = [&](const char* p_sBom, size_t p_n) { return p_sBytes.compare(0, p_n, p_sBom, p_n) == 0; };
    // The byte-order marks are tested first and removed, so that they do not become part of the
    // header line. A file shorter than a mark simply compares unequal.
    if (starts("\xFF\xFE", 2)) {
        return Convert("UTF-8", "UTF-16LE", p_sBytes.substr(2));
    }
    if (starts("\xFE\xFF", 2)) {
        return Convert("UTF-8", "UTF-16BE", p_sBytes.substr(2));
    }
    if (starts("\xEF\xBB\xBF", 3)) {
        return p_sBytes.substr(3);
    }
    try {
        // Converting UTF-8 to itself changes nothing; it is done for the check, as iconv fails on
        // invalid sequences.
        return Convert("UTF-8", "UTF-8", p_sBytes);
    } catch (const RegFileError&) {
        // Not UTF-8: an older file in the ANSI code page.
        return FromAnsi(p_sBytes);
    }
}

// Reads one joined and trimmed value line with a cursor, m_nAt. Each reading method starts at the
// cursor and leaves it just past what it consumed, or throws with the line number. The line is
// held by reference, so it must outlive the parser.
class LineParser {
public:
    LineParser(const std::string& p_sLine, int p_nLine, bool p_bUnicode)
        : m_s(p_sLine), m_nLine(p_nLine), m_bUnicode(p_bUnicode) {}

    // Reads the name, the equals sign and then the data, whose prefix selects the type. The line
    // "Size"=dword:10 gives the name Size, type REG_DWORD and the number 16.
    RegFileEntry Value(const std::string& p_sKey) {
        RegFileEntry e;
        e.eKind = RegFileEntry::EKind::rfValue;
        e.sKey = p_sKey;
        e.nLine = m_nLine;
        // No bounds test is needed: ParseRegFile passes only lines that begin with a quote or an
        // @.
        if (m_s[m_nAt] == '@') {
            ++m_nAt;
        } else {
            e.sName = Quoted();
        }
        Skip();
        Expect('=');
        Skip();
        if (m_nAt < m_s.size() && m_s[m_nAt] == '-') {
            ++m_nAt;
            e.eKind = RegFileEntry::EKind::rfDeleteValue;
        } else if (m_nAt < m_s.size() && m_s[m_nAt] == '"') {
            e.nType = reg::REG_SZ;
            // Stored text includes its terminating zero, which the quoted form leaves out.
            e.sData = AnsiBytes(Quoted()) + std::string(1, '\0');
        } else if (StartsWithNoCase(m_s, m_nAt, "dword:")) {
            m_nAt += 6;
            e.nType = reg::REG_DWORD;
            e.sData = Dword();
        } else if (StartsWithNoCase(m_s, m_nAt, "hex:")) {
            m_nAt += 4;
            e.nType = reg::REG_BINARY;
            e.sData = Bytes();
        } else if (StartsWithNoCase(m_s, m_nAt, "hex(")) {
            m_nAt += 4;
            e.nType = HexNumber(')');
            Expect(')');
            Expect(':');
            e.sData = Bytes();
            bool text =
                e.nType == reg::REG_SZ || e.nType == reg::REG_EXPAND_SZ || e.nType == reg::REG_MULTI_SZ;
            // The terminator is converted along with the text: 41,00,00,00 becomes the two bytes
            // 41 00. Under the older header the bytes are kept as they are.
            if (text && m_bUnicode) { // such data are UTF-16 in these files
                if (e.sData.size() % 2 != 0) {
                    Fail("UTF-16 text data of an odd number of bytes");
                }
                e.sData = AnsiBytes(Convert("UTF-8", "UTF-16LE", e.sData));
            }
        } else {
            Fail("a value must be a \"string\", dword:, hex:, hex(n): or -");
        }
        Skip();
        // Nothing but blanks may follow a value, so a comment on the same line is refused.
        if (m_nAt != m_s.size()) {
            Fail("unexpected text after the value");
        }
        return e;
    }

private:
    [[noreturn]] void Fail(const std::string& p_sWhat) const {
        throw RegFileError("line " + std::to_string(m_nLine) + ": " + p_sWhat);
    }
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
    // Only an escaped backslash or quote is reduced to one character; a backslash before anything
    // else stays, so \n remains two characters. Escaped is the reverse.
    std::string Quoted() {
        Expect('"');
        std::string out;
        while (m_nAt < m_s.size() && m_s[m_nAt] != '"') {
            char c = m_s[m_nAt++];
            if (c == '\\' && m_nAt < m_s.size() && (m_s[m_nAt] == '\\' || m_s[m_nAt] == '"')) {
                c = m_s[m_nAt++];
            }
            out.push_back(c);
        }
        Expect('"');
        return out;
    }
    // Stops before p_cEnd or the first character that is not a hex digit, and leaves it for the
    // caller. The sum has 64 bits and is checked after each digit, so it cannot wrap before the
    // limit is noticed.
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
        // The digits are counted as well because leading zeros do not raise the value: 000000001
        // is 1 but has nine digits.
        if (m_nAt - start > 8) {
            Fail("a dword has at most 8 hexadecimal digits");
        }
        return DwordBytes(v);
    }
    // An empty list is valid and gives empty data. A comma at the end is accepted too, so "01,02,"
    // gives two bytes.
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

    const std::string& m_s;
    int m_nLine;
    bool m_bUnicode;
    size_t m_nAt = 0;
};

std::string Escaped(const std::string& p_s) {
    std::string out;
    for (char c : p_s) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// A text value that a quoted string gives back exactly: one terminating zero byte, no
// other, and no line break.
bool PlainString(const std::string& p_sBytes) {
    if (p_sBytes.empty() || p_sBytes.back() != '\0') {
        return false;
    }
    // The first zero, CR or LF must be the last byte. A text with a zero in the middle, such as A
    // 0 B 0, finds position 1 instead of 3 and is refused. The length 3 is needed because the set
    // itself begins with a zero.
    return p_sBytes.find_first_of(std::string("\0\r\n", 3)) == p_sBytes.size() - 1;
}

// hex bytes, wrapped as the registry editor wraps them.
std::string HexList(std::string p_sLine, const std::string& p_sBytes) {
    // p_sLine starts with the name and prefix, so they count towards the width. A break comes only
    // after a comma with more bytes to follow, so the last line has no backslash. A continuation
    // line takes 25 bytes: 2 blanks and 25 times 3 characters make 77, the first length above 76.
    std::string out;
    for (size_t i = 0; i < p_sBytes.size(); ++i) {
        char buf[4];
        // Without the cast a byte from 80 up could be a negative char and print as eight digits.
        std::snprintf(buf, sizeof(buf), "%02x", static_cast<unsigned char>(p_sBytes[i]));
        p_sLine += buf;
        if (i + 1 < p_sBytes.size()) {
            p_sLine += ",";
            if (p_sLine.size() > 76) {
                out += p_sLine + "\\\r\n";
                p_sLine = "  ";
            }
        }
    }
    return out + p_sLine;
}

// Picks the shortest form that reads back to the same type and bytes. Values that do not fit it,
// such as a REG_DWORD that is not 4 bytes long or a text with line breaks, fall through to hex(n).
std::string ValueLine(const reg::RegValue& p_v) {
    std::string line = p_v.sName.empty() ? "@=" : "\"" + Escaped(p_v.sName) + "\"=";
    if (p_v.nType == reg::REG_SZ && PlainString(p_v.sData)) {
        return line + "\"" + Escaped(FromAnsi(p_v.sData.substr(0, p_v.sData.size() - 1))) + "\"";
    }
    if (p_v.nType == reg::REG_DWORD && p_v.sData.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "dword:%08x", DwordOf(p_v.sData));
        return line + buf;
    }
    if (p_v.nType == reg::REG_BINARY) {
        return HexList(line + "hex:", p_v.sData);
    }
    std::string data = p_v.sData;
    if (p_v.nType == reg::REG_SZ || p_v.nType == reg::REG_EXPAND_SZ || p_v.nType == reg::REG_MULTI_SZ) {
        // Text data go out as UTF-16 because the file carries the version 5 header;
        // LineParser::Value converts them back.
        data = Convert("UTF-16LE", "UTF-8", FromAnsi(data));
    }
    char buf[24];
    std::snprintf(buf, sizeof(buf), "hex(%x):", p_v.nType);
    return HexList(line + buf, data);
}

} // namespace

std::vector<RegFileEntry> ParseRegFile(const std::string& p_sFileBytes) {
    std::string text = FileText(p_sFileBytes);
    std::vector<std::string> lines;
    // The bound includes text.size(), so text after the last line feed still counts as a line,
    // even when empty. "a\n" gives "a" and an empty line, which the later loop skips.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        at = end + 1;
    }
    size_t first = 0;
    while (first < lines.size() && Trim(lines[first]).empty()) {
        ++first;
    }
    std::string header = first < lines.size() ? Trim(lines[first]) : "";
    bool unicode = header == kHeader5;
    if (!unicode && header != kHeader4) {
        throw RegFileError("not a registry file (the first line must be \"" + std::string(kHeader5) +
                           "\" or \"" + kHeader4 + "\")");
    }
    std::vector<RegFileEntry> entries;
    std::string key;
    bool inDeleted = false;
    for (size_t i = first + 1; i < lines.size(); ++i) {
        int lineNo = static_cast<int>(i) + 1;
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                throw RegFileError("line " + std::to_string(lineNo) + ": a key line must end with ']'");
            }
            // The line starts with [ and ends with ], so it has at least two characters and the
            // length cannot go below zero.
            std::string name = line.substr(1, line.size() - 2);
            RegFileEntry e;
            e.nLine = lineNo;
            inDeleted = !name.empty() && name[0] == '-';
            e.eKind = inDeleted ? RegFileEntry::EKind::rfDeleteKey : RegFileEntry::EKind::rfKey;
            e.sKey = inDeleted ? name.substr(1) : name;
            key = e.sKey;
            entries.push_back(e);
            continue;
        }
        // A value; a trailing backslash joins the next line.
        while (!line.empty() && line.back() == '\\' && i + 1 < lines.size()) {
            line.pop_back();
            line += Trim(lines[++i]);
        }
        if (line[0] != '"' && line[0] != '@') {
            throw RegFileError("line " + std::to_string(lineNo) +
                               ": expected [KEY], \"name\"=value or @=value");
        }
        if (key.empty()) {
            throw RegFileError("line " + std::to_string(lineNo) + ": a value before the first [KEY]");
        }
        // Values below a deleted key are parsed as well, so a mistake in them still refuses the
        // file.
        RegFileEntry e = LineParser(line, lineNo, unicode).Value(key);
        if (!inDeleted) { // values of a deleted key are not written back
            entries.push_back(e);
        }
    }
    return entries;
}

std::string WriteRegFile(const std::vector<RegFileSection>& p_aSections) {
    std::string text = std::string(kHeader5) + "\r\n\r\n";
    for (const auto& section : p_aSections) {
        text += "[" + section.sKey + "]\r\n";
        for (const auto& v : section.aValues) {
            text += ValueLine(v) + "\r\n";
        }
        text += "\r\n";
    }
    // The mark is added after the conversion because the UTF-16LE converter writes none.
    return "\xFF\xFE" + Convert("UTF-16LE", "UTF-8", text);
}

} // namespace kolvex::regtool
