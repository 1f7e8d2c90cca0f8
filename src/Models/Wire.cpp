/*
 * Does the work of the JSON codec that does not depend on a record's type: error texts, key
 * tables, string escaping and the parsers. Each thread owns two parsers, one that parseBody uses
 * to build a whole document and one that iterateFast uses for the one-pass walk, so no locks are
 * needed. What either returns points into that thread's state and lasts until its next use or
 * until the buffers are released. A ParserBatch keeps grown buffers across several bodies, and the
 * end of the outermost one lets them go.
 */
#include "Models/Wire.hpp"
#include "Models/KeyCase.hpp"
#include "Models/TextLimit.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <cstdint>

#include <sys/mman.h>

namespace vermix::wire {
namespace {

constexpr std::size_t kMaxDepth = 256;
// A buffer with kReadPadding bytes free after the body must satisfy iterateFast's test for reading
// in place; with a larger parser padding, such bodies would be copied each time.
static_assert(kReadPadding >= simdjson::SIMDJSON_PADDING);

// Open ParserBatch scopes on this thread.
thread_local int t_parserBatches = 0;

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
    // Keys of a text map are the server's data: a path segment stays short.
    prependSegment(boundedText(key, 64));
}

// Segments go on at the front, so the innermost comes first: index 3 before "montant" gives
// "[3].montant", then the key "lignes" gives "lignes[3].montant".
void WireReadError::prependIndex(std::size_t index)
{
    prependSegment("[" + std::to_string(index) + "]");
}

void WireReadError::prependSegment(std::string segment)
{
    if (!m_path.empty() && m_path.front() != '[')
        segment += '.';
    segment += m_path;
    m_path = std::move(segment);
    // This changes the text what() points to, so a pointer taken earlier must not be kept.
    rebuildMessage();
}

void WireReadError::rebuildMessage()
{
    m_message = "Réponse du serveur illisible : ";
    m_message += kindText(m_kind);
    if (!m_path.empty()) {
        m_message += " (";
        // Only the message is shortened; path() still returns the whole path.
        m_message += boundedText(m_path, 200);
        m_message += ')';
    }
    m_message += '.';
}

// This class cannot add outer segments later, so the thrower passes the complete path.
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
    // The move comes last because the loop above still reads plainKeys. Both lists keep the same
    // order, so one index names one field in either spelling.
    table.plain = std::move(plainKeys);
    return table;
}

// Converts the name to the plain spelling and compares it with `plain`, not `snake`. matchKey
// comes here only once the exact server spellings have failed, as each call builds a string and
// scans the table.
int KeyTable::matchOtherSpelling(std::string_view name) const
{
    const std::string converted = fromSnakeCase(name);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == converted)
            return int(i);
    }
    return -1;
}

namespace detail {

void adviseHugePages(void* data, std::size_t bytes) noexcept
{
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (bytes < 2 * kHuge)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down to 2 MiB, so the advice covers only whole huge
    // pages inside the block. A block of 5 MiB starting at 3 MiB is advised from 4 to 8 MiB.
    const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHuge - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only a hint
}

} // namespace detail

namespace {

simdjson::dom::parser freshParser()
{
    simdjson::dom::parser p;
    if (p.allocate(64 * 1024, kMaxDepth) != simdjson::SUCCESS)
        throw std::bad_alloc();
    return p;
}

simdjson::dom::parser& threadParser()
{
    // Built on the thread's first call; if that throws, the next call tries again.
    thread_local simdjson::dom::parser parser = freshParser();
    return parser;
}

// The one-pass reader's parser, the padded copy of the body it walks and the
// document of the last body.
struct FastReader {
    simdjson::ondemand::parser parser;
    std::unique_ptr<char[]> buffer;
    // Bytes allocated, padding included; 0 means there is no buffer.
    std::size_t bufferSize = 0;
    simdjson::ondemand::document doc;
};

void resetFastReader(FastReader& reader) noexcept
{
    // The document refers to the buffer and the parser, so it is dropped before them.
    reader.doc = simdjson::ondemand::document();
    reader.buffer.reset();
    reader.bufferSize = 0;
    reader.parser = simdjson::ondemand::parser();
    if (reader.parser.allocate(64 * 1024, kMaxDepth) != simdjson::SUCCESS)
        reader.parser = simdjson::ondemand::parser(); // allocates on the next body
}

FastReader& threadFastReader()
{
    thread_local FastReader reader = [] {
        FastReader fresh;
        if (fresh.parser.allocate(64 * 1024, kMaxDepth) != simdjson::SUCCESS)
            throw std::bad_alloc();
        return fresh;
    }();
    return reader;
}

} // namespace

ParserBatch::ParserBatch()
{
    ++t_parserBatches;
}

ParserBatch::~ParserBatch()
{
    // Scopes nest: with two open, the inner end brings the count to 1 and keeps the buffers, the
    // outer one reaches 0 and releases them. The count is per thread, so a scope must end on the
    // thread that opened it.
    if (--t_parserBatches == 0)
        releaseLargeParserBuffers();
}

bool parserBatchOpen() noexcept
{
    return t_parserBatches > 0;
}

std::size_t threadParserCapacity()
{
    return std::max(threadParser().capacity(), threadFastReader().parser.capacity());
}

void releaseLargeParserBuffers() noexcept
{
    FastReader& reader = threadFastReader();
    // The buffer holds a body plus its padding, hence the higher limit: a body of exactly
    // kKeptParserCapacity bytes does not cause a reset.
    if (reader.parser.capacity() > kKeptParserCapacity || reader.bufferSize > kKeptParserCapacity + simdjson::SIMDJSON_PADDING)
        resetFastReader(reader);
    simdjson::dom::parser& parser = threadParser();
    if (parser.capacity() <= kKeptParserCapacity)
        return;
    try {
        parser = freshParser();
    } catch (const std::bad_alloc&) {
        parser = simdjson::dom::parser(); // allocates on the next parse
    }
}

// The element lives in the thread's parser, so it must be used up before the next call. A parse
// failure of whatever kind becomes Damaged, without a path.
simdjson::dom::element parseBody(std::string_view body, KeyMode mode)
{
    simdjson::dom::parser& parser = threadParser();
    body = withoutBom(body, mode);
    simdjson::dom::element root;
    // The last argument lets simdjson make its own padded copy, so the body needs no room after
    // it.
    if (parser.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS)
        throw WireReadError(ReadErrorKind::Damaged);
    return root;
}

namespace detail {

simdjson::ondemand::document& iterateFast(std::string_view body, std::size_t readable)
{
    FastReader& reader = threadFastReader();
    const std::size_t needed = body.size() + simdjson::SIMDJSON_PADDING;
    // With a padding of 64, a body of 1000 bytes is read in place if 1064 bytes are readable. The
    // caller's buffer must then outlive the walk.
    if (readable >= needed) {
        t_fastBodyEnd = body.data() + body.size();
        if (reader.parser.iterate(body.data(), body.size(), readable).get(reader.doc) != simdjson::SUCCESS)
            refuse();
        return reader.doc;
    }
    if (reader.bufferSize < needed) {
        // The old buffer is freed before the new one is allocated, so the two never add up, and
        // the size is zeroed first so that a failed allocation leaves a consistent state.
        reader.doc = simdjson::ondemand::document();
        reader.buffer.reset();
        reader.bufferSize = 0;
        reader.buffer.reset(new char[needed]);
        reader.bufferSize = needed;
    }
    std::memcpy(reader.buffer.get(), body.data(), body.size());
    // The buffer is reused, so bytes of a longer earlier body may lie here; matchWrittenKey can
    // look past the end of the body.
    std::memset(reader.buffer.get() + body.size(), 0, simdjson::SIMDJSON_PADDING);
    // readArrayFast estimates list lengths from this end, so it leaves out the padding.
    t_fastBodyEnd = reader.buffer.get() + body.size();
    if (reader.parser.iterate(reader.buffer.get(), body.size(), reader.bufferSize).get(reader.doc) != simdjson::SUCCESS)
        refuse();
    return reader.doc;
}

// On-Demand checks a value only when it is read, so a skipped one is walked in full to find its
// errors. `depth` counts the containers around the value: an object at depth 249 is accepted, one
// at 250 is refused.
void checkSkipped(simdjson::ondemand::value value, int depth)
{
    namespace od = simdjson::ondemand;
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS)
        refuse();
    switch (type) {
    case od::json_type::object: {
        if (depth + 1 > kFastMaxDepth)
            refuse();
        od::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS)
            refuse();
        for (auto entry : object) {
            od::field field;
            std::string_view key;
            if (std::move(entry).get(field) != simdjson::SUCCESS || field.unescaped_key().get(key) != simdjson::SUCCESS)
                refuse();
            checkSkipped(field.value(), depth + 1);
        }
        return;
    }
    case od::json_type::array: {
        if (depth + 1 > kFastMaxDepth)
            refuse();
        od::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            refuse();
        for (auto element : array) {
            od::value item;
            if (std::move(element).get(item) != simdjson::SUCCESS)
                refuse();
            checkSkipped(item, depth + 1);
        }
        return;
    }
    case od::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS)
            refuse();
        return;
    }
    case od::json_type::number:
        (void)readDouble(value);
        return;
    case od::json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag) != simdjson::SUCCESS)
            refuse();
        return;
    }
    case od::json_type::null: {
        bool null = false;
        // The type comes from the first character alone, so the whole word is checked here.
        if (value.is_null().get(null) != simdjson::SUCCESS || !null)
            refuse();
        return;
    }
    }
    refuse();
}

} // namespace detail

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
        // characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Copies the run of plain bytes before this one in a single append; the last run is added
        // after the loop.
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
