/*
 * Reads and writes document JSON with checks that nlohmann's own conversions lack, and turns every
 * failure into a DocumentError whose text names the offending value by its dotted, indexed path.
 * Coders build paths with child() and element(), read fields through ObjectReader and the to*
 * converters, and write them through ObjectWriter. Whole files pass through parseText, dumpText
 * and writeText, which map library and disk failures to malformed, notEncodable or io.
 */
#include "document/JsonFields.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace sablewick::jsonfields {

// An empty path stands for the root, so the text reads "The document is not an object." rather
// than starting with a space.
void malformed(const std::string& path, std::string_view problem)
{
    throw DocumentError(DocumentError::Kind::malformed,
                        (path.empty() ? std::string("The document") : path) + " " + std::string(problem) + ".");
}

void notEncodable(const std::string& path, std::string_view problem)
{
    throw DocumentError(DocumentError::Kind::notEncodable, path + " " + std::string(problem) + ".");
}

// Root keys get no leading dot: child("", "settings") is "settings", and child("settings", "zoom")
// is "settings.zoom".
std::string child(const std::string& path, std::string_view key)
{
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// element("events", 3) is "events[3]", so with child a deep key reads "events[3].time".
std::string element(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// An integer is accepted and widened to a double; only a non-finite result is refused.
double toNumber(const json& value, const std::string& path)
{
    if (!value.is_number())
        malformed(path, "is not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        malformed(path, "is not a finite number");
    return number;
}

std::int64_t toInteger(const json& value, const std::string& path)
{
    // nlohmann holds a non-negative parsed integer as unsigned, so this branch comes first;
    // 9223372036854775808 exceeds the int64 maximum and is refused, not wrapped to a negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            malformed(path, "is out of range");
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // A real such as 1.5 fails both checks and is refused, not truncated; malformed never returns,
    // so no value is needed here.
    malformed(path, "is not an integer");
}

std::uint32_t toColor(const json& value, const std::string& path)
{
    // A colour must fit 32 bits: 4294967295 is accepted, while 4294967296 and -1 are refused.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<std::uint32_t>::max())
            malformed(path, "is out of range for a colour");
        return static_cast<std::uint32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < 0 || number > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
            malformed(path, "is out of range for a colour");
        return static_cast<std::uint32_t>(number);
    }
    malformed(path, "is not an integer colour");
}

bool toBoolean(const json& value, const std::string& path)
{
    if (!value.is_boolean())
        malformed(path, "is not true or false");
    return value.get<bool>();
}

std::string toStdString(const json& value, const std::string& path)
{
    if (!value.is_string())
        malformed(path, "is not a string");
    return value.get<std::string>();
}

QString toString(const json& value, const std::string& path)
{
    return QString::fromStdString(toStdString(value, path));
}

QUrl toUrl(const json& value, const std::string& path)
{
    const QString text = toString(value, path);
    const QUrl url(text, QUrl::StrictMode);
    // The URL must be non-empty and pass QUrl's strict parsing, which refuses stray characters
    // instead of repairing them.
    if (text.isEmpty() || !url.isValid())
        malformed(path, "is not a valid URL");
    return url;
}

QUuid toUuid(const json& value, const std::string& path)
{
    const std::string text = toStdString(value, path);
    // Only the canonical 8-4-4-4-12 form; QUuid alone would also take braces.
    bool canonical = text.size() == 36;
    // Positions 8, 13, 18 and 23 must be dashes and every other character a hex digit, in either
    // case.
    for (std::size_t i = 0; canonical && i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        canonical = dash ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    const QUuid id = canonical ? QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size()))) : QUuid();
    if (!canonical || (id.isNull() && text != "00000000-0000-0000-0000-000000000000"))
        malformed(path, "is not a valid UUID");
    return id;
}

// The same reference is returned, so it lives only as long as `value`.
const json& toArray(const json& value, const std::string& path)
{
    if (!value.is_array())
        malformed(path, "is not a list");
    return value;
}

// The reader keeps a reference to `object`, which must outlive it.
ObjectReader::ObjectReader(const json& object, std::string path) : m_object(object), m_path(std::move(path))
{
    if (!m_object.is_object())
        malformed(m_path, "is not an object");
}

// An explicit null counts as absent: optional readers give nullopt for it and required() reports
// it as missing.
const json* ObjectReader::find(std::string_view key) const
{
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const json& ObjectReader::required(std::string_view key) const
{
    if (const json* value = find(key))
        return *value;
    malformed(pathOf(key), "is missing");
}

// Written unchecked, NaN would come out as null, which toNumber refuses on the next read.
void ObjectWriter::number(const char* key, double value)
{
    if (!std::isfinite(value))
        notEncodable(pathOf(key), "is not a finite number");
    m_object[key] = value;
}

void ObjectWriter::url(const char* key, const QUrl& value)
{
    m_object[key] = urlText(value, pathOf(key));
}

// No validity check is made, so a null QUuid is written as well.
void ObjectWriter::uuid(const char* key, const QUuid& value)
{
    m_object[key] = uuidText(value);
}

std::string uuidText(const QUuid& id)
{
    // Braces are dropped and letters upper-cased, giving the 36-character form that toUuid
    // accepts.
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string urlText(const QUrl& url, const std::string& path)
{
    // An empty or broken URL would be written as text that no reader accepts.
    if (url.isEmpty() || !url.isValid())
        notEncodable(path, "is not a valid URL");
    // A fully encoded fragment writes a "#" in it as "%23", which reads back as a different URL:
    // QUrl keeps the two apart in a fragment. The fragment is written as QUrl holds it, with only
    // the characters that a URL cannot hold escaped ("%" is always an escape there already).
    std::string text = url.toString(QUrl::FullyEncoded | QUrl::RemoveFragment).toStdString();
    if (url.hasFragment()) {
        static constexpr char hex[] = "0123456789ABCDEF";
        text += '#';
        // Each UTF-8 byte of a non-ASCII character is escaped on its own, so a fragment "a b#c"
        // becomes "a%20b#c" with its "#" kept literal.
        for (const char c : url.fragment(QUrl::PrettyDecoded).toStdString()) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
                text += '%';
                // The high nibble comes first, then the low: byte 0x20 becomes "%20".
                text += hex[byte >> 4];
                text += hex[byte & 0xF];
            } else {
                text += c;
            }
        }
    }
    return text;
}

json parseText(const std::string& text)
{
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        // The parser's byte offset goes into the text, so the user can find the fault.
        throw DocumentError(DocumentError::Kind::malformed,
                            "The file is not valid JSON (at byte " + std::to_string(error.byte) + ").");
    } catch (const json::exception&) {
        // The parser's other failure: a number literal beyond the range of a double.
        throw DocumentError(DocumentError::Kind::malformed, "The file holds a number too large to represent.");
    }
}

std::string dumpText(const json& value, int indent)
{
    try {
        std::string text = value.dump(indent);
        // Only the indented form gets a final newline; compact text (indent -1) ends at its last
        // brace.
        if (indent >= 0)
            text += '\n';
        return text;
    } catch (const json::type_error&) {
        // The only failure of dump() is text that is not UTF-8.
        throw DocumentError(DocumentError::Kind::notEncodable, "The document holds text that is not valid UTF-8.");
    }
}

void writeText(const QString& path, const std::string& text, AtomicPermissions permissions)
{
    const AtomicWriteResult result = writeFileAtomically(path.toStdString(), text, permissions);
    // The result tests false on failure, and its error text already names the problem, so only a
    // full stop is added.
    if (!result)
        throw DocumentError(DocumentError::Kind::io, result.error + ".");
}

}  // namespace sablewick::jsonfields
