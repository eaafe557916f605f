/*
 * Rewrites a JSON text to hold a changed document while the parts that did not change keep their
 * exact characters, spacing and member order. Scanner walks the old text and builds a tree of Node
 * with the position of each value. Rewriter then goes through that tree side by side with the old
 * and new documents, copying equal parts and writing anew only what differs. RewriteJsonText joins
 * the two, and writes the whole document plainly when the old text does not fit or the result does
 * not read back as the new document.
 */
#include <kolvex/container/internal/JsonText.h>

#include <stdexcept>
#include <vector>

namespace kx::container {

namespace {

using nlohmann::json;

// Where a value stands in the text, with its members or elements in text order.
struct Node {
    // Offsets into the scanned text; nEnd is one past the last character.
    size_t nBegin = 0, nEnd = 0; // the value's text
    char cKind = 0;              // '{', '[', or 0 for a scalar
    // For an object, aKeys, aKeyBegin and aChildren run in parallel; for an array the first two
    // stay empty.
    std::vector<std::string> aKeys;
    std::vector<size_t> aKeyBegin; // each member's name, from its opening quote
    std::vector<Node> aChildren;
};

// A text that is not what the document was parsed from.
struct Mismatch {};

// Finds positions and checks brackets, colons and commas, but takes a number or literal as it
// stands. It keeps a reference to the text, which must outlive it.
class Scanner {
public:
    explicit Scanner(const std::string& p_s) : m_s(p_s) {}

    size_t SkipSpace(size_t p_nAt) const {
        while (p_nAt < m_s.size() &&
               (m_s[p_nAt] == ' ' || m_s[p_nAt] == '\t' || m_s[p_nAt] == '\n' || m_s[p_nAt] == '\r')) {
            ++p_nAt;
        }
        return p_nAt;
    }

    // Skips leading space, reads one value and leaves p_nAt just past it. The depth limit bounds
    // the recursion; deeper text counts as a mismatch and so ends in a full rewrite.
    Node Value(size_t& p_nAt, int p_nDepth) {
        if (p_nDepth > 512) {
            throw Mismatch{};
        }
        p_nAt = SkipSpace(p_nAt);
        Node n;
        n.nBegin = p_nAt;
        const char c = At(p_nAt);
        if (c == '{' || c == '[') {
            n.cKind = c;
            const char close = c == '{' ? '}' : ']';
            p_nAt = SkipSpace(p_nAt + 1);
            if (At(p_nAt) == close) {
                ++p_nAt;
            } else {
                for (;;) {
                    if (c == '{') {
                        p_nAt = SkipSpace(p_nAt);
                        n.aKeyBegin.push_back(p_nAt);
                        n.aKeys.push_back(String(p_nAt));
                        p_nAt = SkipSpace(p_nAt);
                        Expect(p_nAt, ':');
                    }
                    n.aChildren.push_back(Value(p_nAt, p_nDepth + 1));
                    p_nAt = SkipSpace(p_nAt);
                    if (At(p_nAt) == close) {
                        ++p_nAt;
                        break;
                    }
                    Expect(p_nAt, ',');
                }
            }
        } else if (c == '"') {
            String(p_nAt);
        } else {
            // A scalar runs up to a delimiter or the end of the text, since a document may be a
            // lone number with nothing after it.
            while (p_nAt < m_s.size() && std::string_view(",}] \t\r\n").find(m_s[p_nAt]) == std::string_view::npos) {
                ++p_nAt;
            }
        }
        n.nEnd = p_nAt;
        return n;
    }

private:
    char At(size_t p_nAt) const {
        if (p_nAt >= m_s.size()) {
            throw Mismatch{};
        }
        return m_s[p_nAt];
    }
    void Expect(size_t& p_nAt, char p_c) const {
        if (At(p_nAt) != p_c) {
            throw Mismatch{};
        }
        ++p_nAt;
    }
    std::string String(size_t& p_nAt) const {
        const size_t begin = p_nAt;
        Expect(p_nAt, '"');
        while (At(p_nAt) != '"') {
            // A backslash takes the next character with it, so the quote in \" does not end the
            // string.
            p_nAt += At(p_nAt) == '\\' ? 2 : 1;
        }
        ++p_nAt;
        // Decoded by the parser, so a name spelled with escapes still matches the document's key.
        // A malformed string throws here, which RewriteJsonText catches.
        return json::parse(m_s.substr(begin, p_nAt - begin)).get<std::string>();
    }

    const std::string& m_s;
};

class Rewriter {
public:
    explicit Rewriter(const std::string& p_s) : m_s(p_s) {}

    // The node and p_jOld must describe the same place. Equality is the JSON library's, so 1 and
    // 1.0 are equal and the old spelling stays.
    std::string Value(const Node& p_n, const json& p_jOld, const json& p_jNew) const {
        if (p_jOld == p_jNew) {
            return Text(p_n.nBegin, p_n.nEnd);
        }
        // The old object needs a member, because Object takes its spacing from the first and last
        // ones; an empty one is written anew.
        if (p_n.cKind == '{' && p_jOld.is_object() && p_jNew.is_object() && !p_n.aKeys.empty()) {
            return Object(p_n, p_jOld, p_jNew);
        }
        if (p_n.cKind == '[' && p_jOld.is_array() && p_jNew.is_array() && !p_n.aChildren.empty() &&
            !p_jNew.empty()) {
            return Array(p_n, p_jOld, p_jNew);
        }
        return Fresh(p_jNew, p_n.nBegin);
    }

private:
    std::string Text(size_t p_nBegin, size_t p_nEnd) const { return m_s.substr(p_nBegin, p_nEnd - p_nBegin); }

    // The spaces that begin the line where p_nAt stands.
    std::string IndentAt(size_t p_nAt) const {
        // The search starts before p_nAt and finds the newline that ends the previous line; on the
        // first line there is none and the indent is read from offset 0.
        const size_t lineStart = p_nAt == 0 ? 0 : m_s.rfind('\n', p_nAt - 1);
        const size_t from = lineStart == std::string::npos || p_nAt == 0 ? 0 : lineStart + 1;
        size_t to = from;
        while (to < m_s.size() && (m_s[to] == ' ' || m_s[to] == '\t')) {
            ++to;
        }
        return m_s.substr(from, to - from);
    }

    // A value written anew, its lines indented as the line it stands on.
    std::string Fresh(const json& p_j, size_t p_nAt) const {
        const std::string indent = IndentAt(p_nAt);
        std::string out;
        // The dump escapes newlines inside strings, so each one met here is a line break of the
        // layout.
        for (char c : p_j.dump(2)) {
            out += c;
            if (c == '\n') {
                out += indent;
            }
        }
        return out;
    }

    // The separator that follows item i, or for a single item one made from the space after
    // the opening bracket.
    std::string Separator(const Node& p_n, size_t p_nItem) const {
        if (p_nItem + 1 < p_n.aChildren.size()) {
            return Text(p_n.aChildren[p_nItem].nEnd, ItemBegin(p_n, p_nItem + 1));
        }
        // The last item has no separator of its own either: after "{", a newline and two spaces,
        // the result is a comma, a newline and two spaces.
        return "," + Text(p_n.nBegin + 1, ItemBegin(p_n, 0));
    }

    static size_t ItemBegin(const Node& p_n, size_t p_nItem) {
        return p_n.cKind == '{' ? p_n.aKeyBegin[p_nItem] : p_n.aChildren[p_nItem].nBegin;
    }

    // Surviving members come first in their old order, then the added ones.
    std::string Object(const Node& p_n, const json& p_jOld, const json& p_jNew) const {
        std::string out = Text(p_n.nBegin, ItemBegin(p_n, 0)); // "{" and the space after it
        bool first = true;
        size_t lastKept = 0;
        for (size_t i = 0; i < p_n.aKeys.size(); ++i) {
            const auto now = p_jNew.find(p_n.aKeys[i]);
            if (now == p_jNew.end()) {
                continue; // a member that went
            }
            if (!first) {
                // Taken from the last member kept: dropping b from {"a": 1, "b": 2, "c": 3} joins
                // a and c with the ", " that stood after a.
                out += Separator(p_n, lastKept);
            }
            out += Text(p_n.aKeyBegin[i], p_n.aChildren[i].nBegin) +
                   Value(p_n.aChildren[i], p_jOld.at(p_n.aKeys[i]), *now);
            first = false;
            lastKept = i;
        }
        for (const auto& [key, value] : p_jNew.items()) {
            if (p_jOld.contains(key)) {
                continue;
            }
            if (!first) {
                out += Separator(p_n, first ? 0 : lastKept);
            }
            out += json(key).dump() + ": " + Fresh(value, p_n.aKeyBegin[0]);
            first = false;
        }
        return out + Text(p_n.aChildren.back().nEnd, p_n.nEnd); // the space before "}" and it
    }

    // Elements are paired by position, so going from [1, 2, 3] to [2, 3] rewrites both places
    // rather than removing the first.
    std::string Array(const Node& p_n, const json& p_jOld, const json& p_jNew) const {
        std::string out = Text(p_n.nBegin, ItemBegin(p_n, 0));
        const size_t kept = std::min(p_n.aChildren.size(), p_jNew.size());
        for (size_t i = 0; i < p_jNew.size(); ++i) {
            if (i > 0) {
                // Added elements reuse the last old index: growing from 2 to 4 elements asks for
                // separators 0, 1 and 1.
                out += Separator(p_n, std::min(i - 1, p_n.aChildren.size() - 1));
            }
            out += i < kept ? Value(p_n.aChildren[i], p_jOld.at(i), p_jNew.at(i))
                            : Fresh(p_jNew.at(i), p_n.aChildren.front().nBegin);
        }
        return out + Text(p_n.aChildren.back().nEnd, p_n.nEnd);
    }

    const std::string& m_s;
};

} // namespace

std::string RewriteJsonText(const std::string& p_sOld, const nlohmann::json& p_jOld,
                            const nlohmann::json& p_jNew) {
    if (p_jOld == p_jNew) {
        return p_sOld;
    }
    try {
        const size_t start = p_sOld.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0; // a byte-order mark stays
        size_t at = start;
        Scanner scanner(p_sOld);
        const Node root = scanner.Value(at, 0);
        // Only white space may follow the root value.
        if (scanner.SkipSpace(at) != p_sOld.size()) {
            throw Mismatch{};
        }
        std::string text = p_sOld.substr(0, root.nBegin) + Rewriter(p_sOld).Value(root, p_jOld, p_jNew) +
                           p_sOld.substr(root.nEnd);
        // What is written must read back as the document, or it is written whole.
        if (json::parse(text, nullptr, false) == p_jNew) {
            return text;
        }
    } catch (const Mismatch&) {
    } catch (const json::exception&) {
    }
    // Reached on a mismatch, a JSON error or a failed read-back; the old layout and any byte-order
    // mark are lost.
    return p_jNew.dump(2) + "\n";
}

} // namespace kx::container
