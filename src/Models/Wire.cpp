#include "Models/Wire.hpp"
#include "Models/KeyCase.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

namespace vermix::wire {
namespace {

constexpr std::size_t kMaxDepth = 256;

const char* kindText(ReadErrorKind kind)
{
    switch (kind) {
    case ReadErrorKind::Missing: return "champ manquant";
    case ReadErrorKind::Null: return "valeur nulle";
    case ReadErrorKind::WrongType: return "type inattendu";
    case ReadErrorKind::Damaged: return "données endommagées";
    }
    return "erreur";
}

} // namespace

WireReadError::WireReadError(ReadErrorKind kind, std::string path)
    : m_kind(kind), m_path(std::move(path))
{
    rebuildMessage();
}

void WireReadError::prependKey(std::string_view key)
{
    std::string path(key);
    if (!m_path.empty() && m_path.front() != '[')
        path += '.';
    path += m_path;
    m_path = std::move(path);
    rebuildMessage();
}

void WireReadError::prependIndex(std::size_t index)
{
    std::string path = "[" + std::to_string(index) + "]";
    if (!m_path.empty() && m_path.front() != '[')
        path += '.';
    path += m_path;
    m_path = std::move(path);
    rebuildMessage();
}

void WireReadError::rebuildMessage()
{
    m_message = "Réponse du serveur illisible : ";
    m_message += kindText(m_kind);
    if (!m_path.empty()) {
        m_message += " (";
        m_message += m_path;
        m_message += ')';
    }
    m_message += '.';
}

WireWriteError::WireWriteError(std::string path)
    : m_path(std::move(path))
{
    m_message = "Envoi impossible : montant non valide";
    if (!m_path.empty())
        m_message += " (" + m_path + ")";
    m_message += '.';
}

KeyTable makeKeyTable(std::vector<std::string> plainKeys)
{
    KeyTable table;
    table.snake.reserve(plainKeys.size());
    for (const auto& key : plainKeys)
        table.snake.push_back(toSnakeCase(key));
    table.plain = std::move(plainKeys);
    return table;
}

int KeyTable::match(std::string_view name, KeyMode mode, std::size_t hint) const
{
    const std::size_t n = plain.size();
    if (n == 0)
        return -1;
    const auto& keys = mode == KeyMode::Server ? snake : plain;
    if (hint >= n)
        hint = 0;
    for (std::size_t k = 0, i = hint; k < n; ++k) {
        if (keys[i] == name)
            return int(i);
        if (++i == n)
            i = 0;
    }
    if (mode == KeyMode::Plain)
        return -1;
    // Other spellings of a field's name: camelCase, upper-case snake, doubled underscores.
    const std::string converted = fromSnakeCase(name);
    for (std::size_t i = 0; i < n; ++i) {
        if (plain[i] == converted)
            return int(i);
    }
    return -1;
}

simdjson::dom::element parseBody(std::string_view body, KeyMode mode)
{
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser p;
        if (p.allocate(64 * 1024, kMaxDepth) != simdjson::SUCCESS)
            throw std::bad_alloc();
        return p;
    }();
    if (mode == KeyMode::Plain && body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    simdjson::dom::element root;
    if (parser.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS)
        throw WireReadError(ReadErrorKind::Damaged);
    return root;
}

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text.data() + start, text.size() - start);
    out += '"';
}

} // namespace vermix::wire
