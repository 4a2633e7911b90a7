/*
 * Tests the preferences store, which keeps typed values in a JSON file, with a format number and
 * an object per value naming its type. The file store hands its writes to its own thread, which
 * waits out the given delay so that a burst of changes becomes one write. flush() waits for that
 * write and reports whether it worked, and the destructor writes whatever is still pending. A file
 * that cannot be read is left untouched until the first write moves it aside.
 * PreferencesFile::decode is tested directly against damaged shapes and deep nesting.
 */
#include "platform/system/PreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "platform/system/AtomicFile.h"
#include "platform/system/NumericLocale.h"

namespace sablewick {
namespace {

void writeText(const QString& path, const QByteArray& text)
{
    // Creates the parent folders first, so a path like "Sablewick/preferences.json" can be written
    // in a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, so comparisons with the expected contents
    // fail instead of erroring.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PreferencesStoreTest, EveryTypeSurvivesTheFileExactly)
{
    QTemporaryDir dir;
    // The "Sablewick" folder does not exist yet, so a flush that returns true shows the store
    // created it.
    const QString path = dir.filePath("Sablewick/preferences.json");
    const QVariantMap dictionary{{"inner", QVariant::fromValue<qint64>(-3)}, {"flag", true}};
    {
        FilePreferencesStore store(path);
        EXPECT_TRUE(store.setValue("bool", true));
        // 4294967296 is 2^32, one past the 32-bit range, so a value narrowed to int on the way
        // through would not compare equal.
        EXPECT_TRUE(store.setValue("int", 4294967296LL));
        // 9223372036854775807 has no exact double, so it only survives if the file keeps integers
        // apart from reals.
        EXPECT_TRUE(store.setValue("max", std::numeric_limits<qint64>::max()));
        EXPECT_TRUE(store.setValue("real", 0.1));
        EXPECT_TRUE(store.setValue("tiny", 1e-300));
        // Plain JSON has no literal for infinity, so this shows the store's own encoding of reals
        // carries it.
        EXPECT_TRUE(store.setValue("inf", -std::numeric_limits<double>::infinity()));
        EXPECT_TRUE(store.setValue("digits", QString("42")));
        EXPECT_TRUE(store.setValue("unicode", QString::fromUtf8("Caf\xc3\xa9 \xf0\x9f\x8e\xac")));
        // The explicit length of 8 keeps the NUL byte and the 0xff byte in the data; the braces
        // check that JSON-looking bytes come back unchanged.
        EXPECT_TRUE(store.setValue("data", QByteArray("\x00\xff{json}", 8)));
        EXPECT_TRUE(store.setValue("array", QVariantList{QString("a"), 2, 2.5}));
        EXPECT_TRUE(store.setValue("dict", dictionary));
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(store.lastWriteError().isEmpty());
    }
    FilePreferencesStore reread(path);
    EXPECT_FALSE(reread.wasUnreadable());
    EXPECT_EQ(reread.value("bool").typeId(), QMetaType::Bool);
    EXPECT_EQ(reread.value("int").typeId(), QMetaType::LongLong);
    EXPECT_EQ(reread.value("int").toLongLong(), 4294967296LL);
    EXPECT_EQ(reread.value("max").toLongLong(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reread.value("real").typeId(), QMetaType::Double);
    EXPECT_EQ(reread.value("real").toDouble(), 0.1);
    EXPECT_EQ(reread.value("tiny").toDouble(), 1e-300);
    EXPECT_EQ(reread.value("inf").toDouble(), -std::numeric_limits<double>::infinity());
    // A string of digits stays a string: readers can tell it from an integer.
    EXPECT_EQ(reread.value("digits").typeId(), QMetaType::QString);
    EXPECT_EQ(reread.value("unicode").toString(), QString::fromUtf8("Caf\xc3\xa9 \xf0\x9f\x8e\xac"));
    EXPECT_EQ(reread.value("data").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(reread.value("data").toByteArray(), QByteArray("\x00\xff{json}", 8));
    const QVariantList array = reread.value("array").toList();
    ASSERT_EQ(array.size(), 3);
    // The 2 stored as int comes back as a 64-bit integer, so readers get one integer type whatever
    // width was stored.
    EXPECT_EQ(array[1].typeId(), QMetaType::LongLong);
    EXPECT_EQ(array[2].typeId(), QMetaType::Double);
    EXPECT_EQ(reread.value("dict").toMap(), dictionary);
    EXPECT_FALSE(reread.value("missing").isValid());
}

TEST(PreferencesStoreTest, RemoveAndUnstorableTypes)
{
    MemoryPreferencesStore store;
    // QPointF has no form in the file, so setValue refuses it, returns false and stores nothing.
    EXPECT_FALSE(store.setValue("point", QPointF(1, 2)));
    EXPECT_FALSE(store.contains("point"));
    EXPECT_FALSE(store.setValue("nested", QVariantList{QPointF(1, 2)}));
    // Nothing is stored that the file could not give back.
    QVariant deep = 1;
    // Each round wraps the previous value in a list: after two rounds it is [[1]], after the loop
    // 100 lists deep.
    for (int i = 0; i < 100; ++i)
        deep = QVariantList{deep};
    EXPECT_FALSE(store.setValue("deep", deep));
    store.setValue("k", 1);
    store.removeValue("k");
    EXPECT_FALSE(store.contains("k"));
}

TEST(PreferencesStoreTest, BooleanReadingOfStoredValues)
{
    struct Case {
        QVariant stored;
        bool expected;
    };
    // Numbers read true when non-zero (0.5 is true), strings are matched without regard to case
    // ("YES" is true, "maybe" is false), and a byte array is not read as text, so "1" as bytes is
    // false.
    const Case cases[] = {
        {QVariant(), false},       {true, true},          {false, false},
        {1, true},                 {0, false},            {0.5, true},
        {QString("YES"), true},    {QString("true"), true}, {QString("1"), true},
        {QString("no"), false},    {QString("0"), false}, {QString("maybe"), false},
        {QByteArray("1"), false},
    };
    for (const Case& c : cases) {
        MemoryPreferencesStore store;
        // The invalid QVariant row stores nothing, checking that a missing key reads as false.
        if (c.stored.isValid())
            store.setValue("b", c.stored);
        EXPECT_EQ(store.boolValue("b"), c.expected) << c.stored.toString().toStdString();
    }
}

TEST(PreferencesStoreTest, UnreadableFileIsKeptAsideBeforeFirstWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    // JSON cut off in the middle of a value, so it cannot be parsed.
    const QByteArray damaged = "{\"format\": 1, \"values\": {\"studio.accent\": {\"string\": ";
    writeText(path, damaged);

    FilePreferencesStore store(path);
    EXPECT_TRUE(store.wasUnreadable());
    EXPECT_FALSE(store.contains("studio.accent"));
    EXPECT_EQ(fileBytes(path), damaged) << "reading must not touch the file";

    // This first change is what moves the damaged file aside; until then the bad file stays in
    // place untouched.
    store.setValue("studio.reduceMotion", true);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.keptAsidePath(), path + ".unreadable");
    // The kept-aside copy holds the original bytes, not a re-encoding of them.
    EXPECT_EQ(fileBytes(path + ".unreadable"), damaged);
    FilePreferencesStore reread(path);
    EXPECT_FALSE(reread.wasUnreadable());
    EXPECT_TRUE(reread.boolValue("studio.reduceMotion"));
}

// A named pipe in the file's place would block the start-up for ever.
TEST(PreferencesStoreTest, ASpecialFileIsUnreadableAtOnceAndKeptAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    // Opening a FIFO for reading blocks until a writer appears, so the test finishing at all shows
    // the constructor did not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    FilePreferencesStore store(path);
    EXPECT_TRUE(store.wasUnreadable());
    store.setValue("studio.reduceMotion", true);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.keptAsidePath(), path + ".unreadable");
    EXPECT_TRUE(QFileInfo(path + ".unreadable").exists());
    EXPECT_TRUE(FilePreferencesStore(path).boolValue("studio.reduceMotion"));
}

// Changes are written by the store's own thread: a burst becomes one write, nothing waits for the
// disk until a flush, and a store that goes away writes what it still holds.
TEST(PreferencesStoreTest, BurstOfChangesIsWrittenOnceWhenFlushed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sablewick/preferences.json");
    {
        // An hour's delay means no timed write can happen during the test, so every write seen
        // here comes from flush().
        FilePreferencesStore store(path, std::chrono::hours(1));
        for (int i = 0; i < 50; ++i)
            store.setValue("count", i);
        store.removeValue("missing");
        EXPECT_FALSE(QFile::exists(path)) << "the burst is still being gathered";
        EXPECT_TRUE(store.flush());
        // Fifty sets and a removal of a key that never existed end in a single write.
        EXPECT_EQ(store.writeCount(), 1);
        EXPECT_EQ(FilePreferencesStore(path).value("count").toLongLong(), 49);

        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.writeCount(), 1) << "nothing new to write";

        // Left unflushed on purpose: only the destructor at the end of the block can write it.
        store.setValue("later", QString("kept by the destructor"));
    }
    EXPECT_EQ(FilePreferencesStore(path).value("later").toString(), "kept by the destructor");
}

TEST(PreferencesStoreTest, ChangesReachTheFileWithoutAFlush)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    // The 10 ms delay lets the store's thread write by itself; the loop below polls for up to 500
    // × 10 ms, five seconds.
    FilePreferencesStore store(path, std::chrono::milliseconds(10));
    store.setValue("showMenuBarIcon", false);
    for (int i = 0; i < 500 && store.writeCount() == 0; ++i)
        QThread::msleep(10);
    ASSERT_EQ(store.writeCount(), 1);
    EXPECT_EQ(FilePreferencesStore(path).value("showMenuBarIcon"), QVariant(false));
}

TEST(PreferencesStoreTest, FailedWriteIsReportedByFlush)
{
    QTemporaryDir dir;
    // A regular file named "file" stands where the store needs a folder, so creating
    // "file/preferences.json" cannot succeed.
    writeText(dir.filePath("file"), "not a folder");
    FilePreferencesStore store(dir.filePath("file/preferences.json"));
    store.setValue("k", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.lastWriteError().isEmpty());
}

struct NotAnException {};

// A write that throws, whatever it throws, is a failed write: the writer reports it and carries
// on, and the process goes on too.
TEST(PreferencesStoreTest, AWriteThatThrowsIsAFailedWriteAndTheNextOneLands)
{
    const struct {
        const char* name;
        std::function<void()> fault;
        QString reason;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"not an exception", [] { throw NotAnException{}; }, "The preferences could not be written."},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        int calls = 0;
        // The writer throws on its first call only and then falls through to the real atomic
        // write, so the second flush can land.
        FilePreferencesStore store(path, std::chrono::hours(1), [&](const std::string& to, const std::string& text) {
            if (++calls == 1)
                c.fault();
            return writeFileAtomically(to, text);
        });
        store.setValue("first", 1);
        EXPECT_FALSE(store.flush()) << c.name;
        // A standard exception's message becomes the reason; anything else gets a fixed sentence.
        EXPECT_EQ(store.lastWriteError(), c.reason) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;

        store.setValue("second", 2);
        EXPECT_TRUE(store.flush()) << c.name;
        // The count includes the failed attempt: one failure plus one success makes 2.
        EXPECT_EQ(store.writeCount(), 2) << c.name;
        const FilePreferencesStore reread(path);
        // The value from the failed write is still pending and goes out with the next one.
        EXPECT_EQ(reread.value("first").toLongLong(), 1) << c.name;
        EXPECT_EQ(reread.value("second").toLongLong(), 2) << c.name;
    }
}

TEST(PreferencesStoreTest, MalformedShapesAreUnreadable)
{
    // In order: the top level is not an object, the format is missing, the format is 2, a value is
    // a bare number, an integer has a fraction, an integer exceeds qint64, the data text cannot be
    // decoded, one value names two types, and an array holds an untyped element.
    const char* texts[] = {
        "[]",
        "{\"values\": {}}",
        "{\"format\": 2, \"values\": {}}",
        "{\"format\": 1, \"values\": {\"k\": 5}}",
        "{\"format\": 1, \"values\": {\"k\": {\"integer\": 1.5}}}",
        "{\"format\": 1, \"values\": {\"k\": {\"integer\": 18446744073709551615}}}",
        "{\"format\": 1, \"values\": {\"k\": {\"data\": \"%%%\"}}}",
        "{\"format\": 1, \"values\": {\"k\": {\"string\": \"a\", \"integer\": 1}}}",
        "{\"format\": 1, \"values\": {\"k\": {\"array\": [1]}}}",
    };
    for (const char* text : texts) {
        std::map<QString, QVariant> values;
        EXPECT_FALSE(PreferencesFile::decode(text, values)) << text;
    }
}

// A file nested far deeper than anything we write is refused rather than read recursively until
// the stack runs out; a few levels, as real values have, still read.
TEST(PreferencesStoreTest, DeeplyNestedFileIsUnreadableWithoutCrashing)
{
    const auto nested = [](int depth) {
        // At depth 2 this builds {"array": [{"array": [{"integer": 1}]}]} as the value of "k".
        std::string text = "{\"format\": 1, \"values\": {\"k\": ";
        for (int i = 0; i < depth; ++i)
            text += "{\"array\": [";
        text += "{\"integer\": 1}";
        for (int i = 0; i < depth; ++i)
            text += "]}";
        return text + "}}";
    };
    std::map<QString, QVariant> values;
    ASSERT_TRUE(PreferencesFile::decode(nested(8), values));
    QVariant inner = values.at("k");
    // Unwraps one list per level to reach the innermost integer.
    for (int i = 0; i < 8; ++i)
        inner = inner.toList().value(0);
    EXPECT_EQ(inner.toLongLong(), 1);

    values.clear();
    EXPECT_FALSE(PreferencesFile::decode(nested(500000), values));
    // A refused file leaves the output map empty, not partly filled.
    EXPECT_TRUE(values.empty());
}

// QApplication takes the C library's locale from the environment; with a decimal comma locale the
// process must still write and read numbers with a point once useCNumericLocale() has run.
TEST(PreferencesStoreTest, NumbersSurviveADecimalCommaLocale)
{
    // Copied into a std::string because setlocale returns a pointer that a later call may
    // overwrite.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale must be generated";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5") << "the locale should use a decimal comma";

    // After this call snprintf prints a point again while the process keeps the German locale for
    // everything else.
    useCNumericLocale();
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1.5");

    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    const double values[] = {0.1, 1234.5678, -2.5e-7, 1.0 / 3.0};
    {
        FilePreferencesStore store(path);
        for (int i = 0; i < 4; ++i)
            store.setValue(QString::number(i), values[i]);
    }
    FilePreferencesStore reread(path);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reread.value(QString::number(i)).toDouble(), values[i]);
    // Checks the raw text, since a comma would break the JSON and a reader could still show a
    // number other than the one written.
    EXPECT_TRUE(fileBytes(path).contains("1234.5678"));
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace sablewick
