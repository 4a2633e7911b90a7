/*
 * Holds preferences as a map of normalized QVariants and stores them as JSON in which each value
 * is an object with a single member naming its type. normalized folds the accepted types into
 * bool, qint64, double, QString, QByteArray, list and map and rejects the rest, so encodeValue and
 * decodeValue cover only those. FilePreferencesStore loads its file at construction; each change
 * copies the values into a pending snapshot and wakes a writer thread, which turns a burst into
 * one write after the coalescing delay unless a flush or a stop asks sooner. A file that could not
 * be read is renamed aside before the first write replaces it.
 */
#include "platform/system/PreferencesStore.h"

#include "platform/system/AtomicFile.h"
#include "platform/system/PlatformLog.h"
#include "platform/system/RegularFile.h"
#include "platform/system/StandardFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace sablewick {

using nlohmann::json;

namespace {

// Arrays and dictionaries nest at most this deep, on the way in and out of the file. Real values
// nest a level or two; a file nested deeper was not written by us, and reading it recursively
// could overflow the stack.
constexpr int kMaximumDepth = 64;

QVariant normalizedAt(const QVariant& value, int depth)
{
    // Past the depth limit the value counts as unsupported, which makes every enclosing list or
    // map invalid too.
    if (depth > kMaximumDepth)
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // All signed and narrow integer types become qint64, the only integer type the encoder
        // writes.
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // An unsigned value above the qint64 maximum, such as 2^63, cannot be stored and is
        // refused instead of turning negative.
        if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return {};
        return QVariant::fromValue<qint64>(static_cast<qint64>(v));
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return value.toByteArray();
    // A string list becomes a plain list of strings, so it reads back as a QVariantList, not a
    // QStringList.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            QVariant n = normalizedAt(item, depth + 1);
            // One unsupported element rejects the whole list, not just that element.
            if (!n.isValid())
                return {};
            list.append(n);
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) {
            QVariant n = normalizedAt(it.value(), depth + 1);
            if (!n.isValid())
                return {};
            map.insert(it.key(), n);
        }
        return map;
    }
    // Any other type, an invalid QVariant included, yields an invalid result, which setValue
    // treats as a refusal.
    default:
        return {};
    }
}

}  // namespace

QVariant PreferencesStore::normalized(const QVariant& value)
{
    return normalizedAt(value, 0);
}

QVariant PreferencesStore::value(const QString& key) const
{
    const auto it = m_values.find(key);
    // A missing key reads as an invalid QVariant.
    return it == m_values.end() ? QVariant() : it->second;
}

bool PreferencesStore::setValue(const QString& key, const QVariant& value)
{
    // Only normalized values enter the map, so it holds nothing that encodeValue cannot write.
    QVariant stored = normalized(value);
    if (!stored.isValid())
        return false;
    m_values[key] = std::move(stored);
    // Runs after the map is updated, so the file store's snapshot already includes this value.
    changed();
    return true;
}

void PreferencesStore::removeValue(const QString& key)
{
    // Removing a key that is not there notifies nothing.
    if (m_values.erase(key) > 0)
        changed();
}

QString PreferencesStore::keepAside(const QString& baseKey, const QVariant& value)
{
    QString key = baseKey;
    // Tries the base key, then base.2, base.3 and so on: with "k" and "k.2" taken, the value lands
    // at "k.3".
    for (int n = 2; contains(key); ++n)
        key = baseKey + QLatin1Char('.') + QString::number(n);
    setValue(key, value);
    return key;
}

bool PreferencesStore::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    // Numbers count as true when nonzero and not NaN; missing keys and other types count as false.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        return v.toDouble() != 0.0 && !std::isnan(v.toDouble());
    case QMetaType::QString: {
        // Text is true for "true" or "yes" in any case and with any surrounding space, or for a
        // number other than zero: " 2 " is true, "no" and "0" are false.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        bool ok = false;
        const double number = s.toDouble(&ok);
        return ok && number != 0.0;
    }
    default:
        return false;
    }
}

// ---- file format ------------------------------------------------------------------------------
// {"format": 1, "values": {"key": {"integer": 42}, "other": {"array": [{"string": "a"}]}}}
// Non-finite reals are written as the strings "nan", "inf" and "-inf" so they survive JSON.

namespace PreferencesFile {
namespace {

// decode accepts a file only when its format field equals this value.
constexpr int kFormat = 1;

// Expects a normalized value; any other type encodes as JSON null, which decodeValue rejects
// because it is not an object.
json encodeValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {{"boolean", v.toBool()}};
    case QMetaType::LongLong:
        return {{"integer", v.toLongLong()}};
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return {{"real", "nan"}};
        if (std::isinf(d))
            return {{"real", d > 0 ? "inf" : "-inf"}};
        return {{"real", d}};
    }
    case QMetaType::QString:
        return {{"string", v.toString().toStdString()}};
    case QMetaType::QByteArray:
        // Bytes are stored as base64 text, read back with strict decoding.
        return {{"data", v.toByteArray().toBase64().toStdString()}};
    case QMetaType::QVariantList: {
        json items = json::array();
        for (const QVariant& item : v.toList())
            items.push_back(encodeValue(item));
        return {{"array", items}};
    }
    case QMetaType::QVariantMap: {
        json entries = json::object();
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            entries[it.key().toStdString()] = encodeValue(it.value());
        return {{"dictionary", entries}};
    }
    default:
        return nullptr;
    }
}

bool decodeValue(const json& node, QVariant& out, int depth = 0)
{
    // Each value must be an object with exactly one member, its type tag; depth is counted from
    // zero at the top entry, as in normalizedAt.
    if (depth > kMaximumDepth || !node.is_object() || node.size() != 1)
        return false;
    // Held by value: the element of items() is a temporary, so references into it would dangle.
    const json::const_iterator first = node.begin();
    const std::string& type = first.key();
    const json& value = first.value();
    if (type == "boolean" && value.is_boolean()) {
        out = value.get<bool>();
    } else if (type == "integer" && value.is_number_integer()) {
        // Unsigned JSON integers above the qint64 maximum are refused, matching normalizedAt.
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return false;
        out = QVariant::fromValue<qint64>(value.get<std::int64_t>());
    } else if (type == "real" && value.is_number()) {
        out = value.get<double>();
    } else if (type == "real" && value.is_string()) {
        // Only these three spellings are accepted; any other string under "real" fails the whole
        // load.
        const std::string s = value.get<std::string>();
        if (s == "nan")
            out = std::numeric_limits<double>::quiet_NaN();
        else if (s == "inf")
            out = std::numeric_limits<double>::infinity();
        else if (s == "-inf")
            out = -std::numeric_limits<double>::infinity();
        else
            return false;
    } else if (type == "string" && value.is_string()) {
        out = QString::fromStdString(value.get<std::string>());
    } else if (type == "data" && value.is_string()) {
        const QByteArray encoded = QByteArray::fromStdString(value.get<std::string>());
        // Strict decoding fails on any character outside base64, so a damaged entry fails the load
        // rather than giving partial bytes.
        auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        out = *decoded;
    } else if (type == "array" && value.is_array()) {
        QVariantList list;
        for (const json& item : value) {
            QVariant v;
            // One bad element fails the whole file, not only this entry.
            if (!decodeValue(item, v, depth + 1))
                return false;
            list.append(v);
        }
        out = list;
    } else if (type == "dictionary" && value.is_object()) {
        QVariantMap map;
        for (const auto& [key, item] : value.items()) {
            QVariant v;
            if (!decodeValue(item, v, depth + 1))
                return false;
            map.insert(QString::fromStdString(key), v);
        }
        out = map;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string encode(const std::map<QString, QVariant>& values)
{
    json entries = json::object();
    for (const auto& [key, value] : values)
        entries[key.toStdString()] = encodeValue(value);
    // The format number is written beside the values so that decode can refuse a file of another
    // format.
    json root = {{"format", kFormat}, {"values", entries}};
    return root.dump(2) + "\n";
}

bool decode(const std::string& text, std::map<QString, QVariant>& values)
{
    // Parses without exceptions; malformed text gives a discarded value.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    const auto format = root.find("format");
    const auto entries = root.find("values");
    if (format == root.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormat)
        return false;
    if (entries == root.end() || !entries->is_object())
        return false;
    // Decodes into a local map and assigns only on success, so a failed decode leaves the caller's
    // values untouched.
    std::map<QString, QVariant> decoded;
    for (const auto& [key, node] : entries->items()) {
        QVariant v;
        // One bad entry rejects the whole file; load then marks it unreadable, so it is kept aside
        // on the first write.
        if (!decodeValue(node, v))
            return false;
        decoded.emplace(QString::fromStdString(key), std::move(v));
    }
    values = std::move(decoded);
    return true;
}

}  // namespace PreferencesFile

// ---- file store -------------------------------------------------------------------------------

FilePreferencesStore::FilePreferencesStore(QString path, std::chrono::milliseconds coalesceDelay, FileWriter writeFile)
    : m_path(std::move(path))
    , m_coalesceDelay(coalesceDelay)
    , m_writeFile(writeFile ? std::move(writeFile) : FileWriter([](const std::string& to, const std::string& text) {
        // An empty FileWriter falls back to writing the file atomically.
        return writeFileAtomically(to, text);
    }))
{
    // Loads once, at construction; a read or parse failure leaves the store empty instead of
    // throwing.
    load();
}

// Once a stop is requested, runWriter skips the coalescing delay and writes any pending snapshot
// before it returns.
FilePreferencesStore::~FilePreferencesStore() { m_writer.stop(); }

void FilePreferencesStore::load()
{
    // Far beyond what a user's preferences hold; the bound keeps a wrong file from filling memory.
    constexpr qint64 kLargestFile = qint64(64) * 1024 * 1024;
    QByteArray text;
    try {
        text = readRegularFile(m_path, kLargestFile);
    } catch (const RegularFileError& e) {
        // A missing file is a fresh start, not an error; any other read error marks the file
        // unreadable, so the first write moves it aside instead of overwriting it.
        m_unreadable = e.kind() != RegularFileError::Kind::missing;
        if (m_unreadable)
            qCWarning(lcPlatform) << "The preferences in" << m_path << "cannot be read:" << e.what();
        return;
    }
    std::map<QString, QVariant> decoded;
    if (!PreferencesFile::decode(text.toStdString(), decoded)) {
        m_unreadable = true;
        qCWarning(lcPlatform) << "The preferences in" << m_path
                              << "are not readable preferences; they will be kept aside";
        return;
    }
    replaceAll(std::move(decoded));
}

QString FilePreferencesStore::keptAsidePath() const
{
    // Read under the mutex because the writer thread sets it.
    std::lock_guard lock(m_mutex);
    return m_keptAside;
}

QString FilePreferencesStore::lastWriteError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastWriteError;
}

int FilePreferencesStore::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writeCount;
}

void FilePreferencesStore::changed()
{
    {
        std::lock_guard lock(m_mutex);
        // The values are implicitly shared, so the copy is cheap and the writer never reads the
        // map that the main thread goes on changing.
        if (!m_pending)
            m_pendingSince = std::chrono::steady_clock::now();
        m_pending = values();
        // m_changes counts changes; m_written records the count each write covered, and flush
        // compares the two.
        ++m_changes;
        // A writer that has ended is started again here; std::exchange clears the flag in the same
        // step.
        if (!m_writer.started() || std::exchange(m_writerEnded, false))
            startWriter();
    }
    // Woken outside the lock, so the writer can take the mutex at once.
    m_writer.wake();
}

void FilePreferencesStore::startWriter()
{
    // The third argument records why the writer ended, marks it ended and releases any flush
    // waiting on m_done.
    m_writer.start("prefs writer", [this] { runWriter(); }, [this](const std::string& reason) {
        // Whatever ended the writer ends the flushes that wait for it; the next change starts
        // another.
        std::lock_guard lock(m_mutex);
        m_lastWriteError = QString::fromStdString(reason);
        m_writerEnded = true;
        m_done.notify_all();
    }, "The preferences writer stopped.");
}

bool FilePreferencesStore::flush()
{
    std::unique_lock lock(m_mutex);
    // A flush waits only for the changes made before it was called, not for later ones.
    const std::uint64_t target = m_changes;
    if (m_written < target && !m_writerEnded) {
        // Raising m_flushTarget makes runWriter skip the coalescing delay; max keeps a larger
        // target set by a flush already waiting.
        m_flushTarget = std::max(m_flushTarget, target);
        m_writer.wake();
        m_done.wait(lock, [&] { return m_written >= target || m_writerEnded; });
    }
    // A failed earlier write keeps this false until a later write succeeds and clears the error.
    return m_written >= target && m_lastWriteError.isEmpty();
}

void FilePreferencesStore::runWriter()
{
    for (;;) {
        // Sampled before the lock, so a stop that arrives during a write is seen on the next pass.
        const bool stopping = m_writer.stopRequested();
        std::unique_lock lock(m_mutex);
        if (!m_pending) {
            lock.unlock();
            if (stopping)
                return;
            // With nothing pending the thread sleeps until changed or flush wakes it.
            m_writer.wait();
            continue;
        }
        // A burst of changes is one write, unless a flush or the end asks for it now.
        const auto due = m_pendingSince + m_coalesceDelay;
        // Waits out the rest of the delay unless a stop or an unmet flush target asks for a write
        // now: with a 500 ms delay and a first change at t=0, one write happens at t=500 ms
        // however many changes followed.
        if (!stopping && m_flushTarget <= m_written && std::chrono::steady_clock::now() < due) {
            lock.unlock();
            m_writer.waitUntil(due);
            continue;
        }
        // The snapshot and its generation are taken together under the lock, so m_written never
        // counts a change the snapshot lacks.
        const std::map<QString, QVariant> snapshot = std::move(*m_pending);
        m_pending.reset();
        const std::uint64_t generation = m_changes;
        lock.unlock();
        QString failure;
        try {
            // Written without the lock, so the main thread can keep changing values and queue the
            // next snapshot meanwhile.
            write(snapshot);
        } catch (...) {
            // A write that throws is a failed write like any other: the next change tries again.
            failure = QString::fromStdString(
                exceptionReason(std::current_exception(), "The preferences could not be written."));
        }
        lock.lock();
        // Only a throw sets the error here; a write that returns sets or clears it inside write.
        if (!failure.isEmpty())
            m_lastWriteError = failure;
        // Counted as written even when it failed, so waiting flushes return; the error is what
        // reports the failure.
        m_written = generation;
        ++m_writeCount;
        m_done.notify_all();
    }
}

void FilePreferencesStore::write(const std::map<QString, QVariant>& values)
{
    const QFileInfo info(m_path);
    // Creates the parent folder first, since the file may be the first thing in it.
    QDir().mkpath(info.absolutePath());
    QString keptAside = keptAsidePath();
    // Moves the unreadable file aside only once per store; once m_keptAside is set, later writes
    // replace the file normally.
    if (m_unreadable && keptAside.isEmpty() && QFile::exists(m_path)) {
        QString aside = m_path + QStringLiteral(".unreadable");
        // An earlier kept-aside file is never overwritten: the new name gains a UTC timestamp down
        // to milliseconds.
        if (QFile::exists(aside))
            aside += QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (!QFile::rename(m_path, aside)) {
            // Never overwrite what we could not read and could not keep.
            std::lock_guard lock(m_mutex);
            m_lastWriteError = QStringLiteral("Could not keep the unreadable preferences file aside");
            return;
        }
        std::lock_guard lock(m_mutex);
        m_keptAside = aside;
    }
    // Encodes the snapshot on the writer thread, never the live map.
    const AtomicWriteResult result = m_writeFile(m_path.toStdString(), PreferencesFile::encode(values));
    std::lock_guard lock(m_mutex);
    // A successful write clears an earlier error, so lastWriteError reflects only the most recent
    // attempt.
    m_lastWriteError = result ? QString() : QString::fromStdString(result.error);
}

PreferencesStore& standardPreferences()
{
    // Created and loaded on the first call and destroyed at program exit, which stops its writer.
    static FilePreferencesStore store(StandardFolders::preferencesFile());
    return store;
}

}  // namespace sablewick
