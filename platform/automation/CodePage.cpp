#include <kolvex/automation/CodePage.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <iconv.h>

#include <kolvex/automation/AutomationError.h>

namespace kx {

namespace {

constexpr const char* kDefaultCodePage = "1252";
constexpr const char* kSetting = "KOLVEX_ANSI_CODEPAGE";

std::string IconvName(std::string_view p_sCodePage) {
    bool numeric = !p_sCodePage.empty();
    for (char c : p_sCodePage) {
        numeric = numeric && c >= '0' && c <= '9';
    }
    return numeric ? "CP" + std::string(p_sCodePage) : std::string(p_sCodePage);
}

// Next code point of a UTF-8 text; a malformed sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view p_s, size_t& p_nAt) {
    auto b = static_cast<unsigned char>(p_s[p_nAt]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || p_nAt + len > p_s.size()) {
        ++p_nAt;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(p_s[p_nAt + k]);
        if ((c >> 6) != 2) {
            ++p_nAt;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    p_nAt += len;
    return cp;
}

void AppendUtf8(std::string& p_sOut, char32_t p_c) {
    if (p_c < 0x80) {
        p_sOut.push_back(static_cast<char>(p_c));
    } else if (p_c < 0x800) {
        p_sOut.push_back(static_cast<char>(0xC0 | (p_c >> 6)));
        p_sOut.push_back(static_cast<char>(0x80 | (p_c & 0x3F)));
    } else if (p_c < 0x10000) {
        p_sOut.push_back(static_cast<char>(0xE0 | (p_c >> 12)));
        p_sOut.push_back(static_cast<char>(0x80 | ((p_c >> 6) & 0x3F)));
        p_sOut.push_back(static_cast<char>(0x80 | (p_c & 0x3F)));
    } else {
        p_sOut.push_back(static_cast<char>(0xF0 | (p_c >> 18)));
        p_sOut.push_back(static_cast<char>(0x80 | ((p_c >> 12) & 0x3F)));
        p_sOut.push_back(static_cast<char>(0x80 | ((p_c >> 6) & 0x3F)));
        p_sOut.push_back(static_cast<char>(0x80 | (p_c & 0x3F)));
    }
}

// The length of the ASCII run at the start of p_p (bytes below 0x80), read a word at a time.
size_t AsciiPrefix(const char* p_p, size_t p_nSize) {
    size_t at = 0;
    for (; at + 8 <= p_nSize; at += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p_p + at, 8);
        if ((w & 0x8080808080808080ull) != 0) {
            break;
        }
    }
    while (at < p_nSize && static_cast<unsigned char>(p_p[at]) < 0x80) {
        ++at;
    }
    return at;
}

// The UTF-8 length of a code point.
size_t Utf8Length(char32_t p_c) {
    return p_c < 0x80 ? 1 : p_c < 0x800 ? 2 : p_c < 0x10000 ? 3 : 4;
}

struct IconvCloser {
    void operator()(void* p_h) const { iconv_close(static_cast<iconv_t>(p_h)); }
};

} // namespace

AnsiCodec::AnsiCodec(std::string_view p_sCodePage) : m_sName(IconvName(p_sCodePage)) {
    iconv_t raw = iconv_open("UTF-32LE", m_sName.c_str());
    if (raw == reinterpret_cast<iconv_t>(-1)) {
        throw RunTimeError(rteInvalidCall, std::string(kSetting) + ": unknown code page \"" +
                                               std::string(p_sCodePage) + "\"");
    }
    std::unique_ptr<void, IconvCloser> handle(raw);
    // Each byte alone must make one character; a byte that starts a longer sequence
    // means a multi-byte code page, which the 30-byte text fields cannot hold.
    for (int b = 0; b < 256; ++b) {
        iconv(raw, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* inPtr = &in;
        size_t inLeft = 1;
        unsigned char out[16] = {};
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        size_t rc = iconv(raw, &inPtr, &inLeft, &outPtr, &outLeft);
        if (rc == static_cast<size_t>(-1) && errno == EINVAL) {
            throw RunTimeError(rteInvalidCall, std::string(kSetting) + ": code page \"" +
                                                   std::string(p_sCodePage) +
                                                   "\" is a multi-byte code page; only single-byte code "
                                                   "pages are supported");
        }
        char32_t cp = static_cast<char32_t>(b); // a byte the code page leaves undefined keeps its value
        if (rc != static_cast<size_t>(-1) && sizeof(out) - outLeft == 4) {
            cp = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
        } else if (rc != static_cast<size_t>(-1) && sizeof(out) - outLeft != 4) {
            throw RunTimeError(rteInvalidCall, std::string(kSetting) + ": code page \"" +
                                                   std::string(p_sCodePage) +
                                                   "\" is not a single-byte code page");
        }
        m_aToUnicode[static_cast<size_t>(b)] = cp;
        m_bAsciiCompatible = m_bAsciiCompatible && (b >= 0x80 || cp == static_cast<char32_t>(b));
        m_mFromUnicode.emplace(cp, static_cast<unsigned char>(b));
    }
}

const AnsiCodec& AnsiCodec::Current() {
    // One codec per setting met, kept until the process ends: a caller may hold the
    // reference across later calls, whatever the setting does meanwhile. The settings a
    // process goes through are few, and an unknown one raises before anything is kept.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<AnsiCodec>, std::less<>> codecs;
    const char* env = std::getenv(kSetting);
    std::string setting = (env != nullptr && *env != '\0') ? env : kDefaultCodePage;
    std::lock_guard lock(mutex);
    auto it = codecs.find(setting);
    if (it == codecs.end()) {
        auto fresh = std::make_unique<AnsiCodec>(setting);
        it = codecs.emplace(setting, std::move(fresh)).first;
    }
    return *it->second;
}

std::string AnsiCodec::Encode(std::string_view p_sUtf8) const {
    std::string out;
    out.reserve(p_sUtf8.size());
    for (size_t at = 0; at < p_sUtf8.size();) {
        char32_t cp = NextCodePoint(p_sUtf8, at);
        if (cp < 0x80 && m_bAsciiCompatible) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        auto it = m_mFromUnicode.find(cp);
        out.push_back(it != m_mFromUnicode.end() ? static_cast<char>(it->second) : '?');
    }
    return out;
}

std::string AnsiCodec::Decode(std::string_view p_sBytes) const {
    // The common all-ASCII text is copied as it stands.
    const size_t ascii = m_bAsciiCompatible ? AsciiPrefix(p_sBytes.data(), p_sBytes.size()) : 0;
    if (ascii == p_sBytes.size()) {
        return std::string(p_sBytes);
    }
    size_t size = ascii;
    for (char c : p_sBytes.substr(ascii)) {
        size += Utf8Length(m_aToUnicode[static_cast<unsigned char>(c)]);
    }
    std::string out;
    out.reserve(size);
    out.append(p_sBytes.substr(0, ascii));
    for (char c : p_sBytes.substr(ascii)) {
        AppendUtf8(out, m_aToUnicode[static_cast<unsigned char>(c)]);
    }
    return out;
}

std::string AnsiCodec::EncodeFixed(std::string_view p_sUtf8, size_t p_nChars, char p_cPad) const {
    std::string out(p_nChars, p_cPad);
    EncodeFixedInto(p_sUtf8, out, p_cPad);
    return out;
}

void AnsiCodec::EncodeFixedInto(std::string_view p_sUtf8, std::span<char> p_aOut, char p_cPad) const {
    size_t at = 0;
    size_t n = 0;
    if (m_bAsciiCompatible) {
        // The ASCII start of a text, the whole of most texts, is its own encoding.
        at = AsciiPrefix(p_sUtf8.data(), std::min(p_sUtf8.size(), p_aOut.size()));
        std::memcpy(p_aOut.data(), p_sUtf8.data(), at);
        n = at;
    }
    while (at < p_sUtf8.size() && n < p_aOut.size()) {
        char32_t cp = NextCodePoint(p_sUtf8, at);
        if (cp < 0x80 && m_bAsciiCompatible) {
            p_aOut[n++] = static_cast<char>(cp);
            continue;
        }
        auto it = m_mFromUnicode.find(cp);
        p_aOut[n++] = it != m_mFromUnicode.end() ? static_cast<char>(it->second) : '?';
    }
    std::memset(p_aOut.data() + n, p_cPad, p_aOut.size() - n);
}

} // namespace kx
