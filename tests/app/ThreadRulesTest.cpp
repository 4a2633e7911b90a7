// How the sources start threads, read from their own text: every thread of ours is a worker of the
// platform folder (WorkerThread, or a pool task through startPoolTask), so that each has the top
// that catches what it throws, a stop and a name; work is handed to the main thread only through
// postToMain, which outlives neither the receiver nor the application object; and the thread page
// names every worker. The platform folder is held to the same rules, but for the files that make
// the workers and postToMain themselves.
//
// Text shows what starts a thread; it cannot show where a call runs. That is checked as the code
// runs (expectMainThread at the entries that workers' results reach), by the tests that drive them.
#include "app/PlantedTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sablewick {
namespace {

// The files that make the workers, and postToMain: the only ones that start threads and pool
// tasks, or queue calls on another object, themselves.
const QString workerFiles = QStringLiteral("^platform/system/(WorkerThread\\.(h|cpp)|PoolTask\\.cpp)$");
const QString postFile = QStringLiteral("platform/system/MainThread.h");

struct Finding {
    QString file;  // relative to the source root
    int line = 0;
    QString what;
};

struct Source {
    QString relative;
    QString text;  // comments and the insides of string literals blanked, lines kept
    QString raw;   // as written, for the names of workers
    int lineOf(qsizetype offset) const { return int(text.left(offset).count(QLatin1Char('\n'))) + 1; }
};

// Blanks comments and what string and character literals hold, keeping every line break, so that
// a call split over lines is read whole and a word in a comment or a message is no call.
QString codeOnly(const QString& text)
{
    QString code = text;
    enum class In { code, line, block, string, character } in = In::code;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar next = i + 1 < code.size() ? code[i + 1] : QChar();
        switch (in) {
        case In::code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                in = In::line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                in = In::block;
            else if (c == QLatin1Char('"'))
                in = In::string;
            else if (c == QLatin1Char('\'') && !(i > 0 && code[i - 1].isLetterOrNumber()))  // not 1'000
                in = In::character;
            if (in == In::line || in == In::block)
                code[i] = QLatin1Char(' ');
            break;
        case In::line:
            if (c == QLatin1Char('\n'))
                in = In::code;
            else
                code[i] = QLatin1Char(' ');
            break;
        case In::block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                code[i] = code[i + 1] = QLatin1Char(' ');
                ++i;
                in = In::code;
            } else if (c != QLatin1Char('\n')) {
                code[i] = QLatin1Char(' ');
            }
            break;
        case In::string:
        case In::character:
            if (c == QLatin1Char('\\') && next != QLatin1Char('\n')) {
                code[i] = code[i + 1] = QLatin1Char(' ');
                ++i;
            } else if (c == QLatin1Char(in == In::string ? '"' : '\'')) {
                in = In::code;
            } else if (c != QLatin1Char('\n')) {
                code[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return code;
}

std::vector<Source> readSources(const QString& sourceRoot)
{
    const QDir root(sourceRoot);
    std::vector<Source> sources;
    QDirIterator files(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString raw = QString::fromUtf8(file.readAll());
        sources.push_back({root.relativeFilePath(path), codeOnly(raw), raw});
    }
    return sources;
}

QString stemOf(const QString& relative) { return relative.section(QLatin1Char('.'), 0, 0); }

// The pools a file may name: its own declarations and its header's (a member declared there),
// names bound to one, and functions anywhere that hand one out.
struct Pools {
    QMap<QString, QSet<QString>> byStem;  // "folder/Name" -> names of a QThreadPool
    QSet<QString> functions;              // names of functions that return a QThreadPool&
};

Pools poolNames(const std::vector<Source>& sources)
{
    Pools pools;
    for (const Source& source : sources) {
        // Another name for the type: `using Workers = QThreadPool;`, `typedef QThreadPool Workers;`.
        QStringList types{QStringLiteral("QThreadPool")};
        const QRegularExpression alias(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*QThreadPool\b|\btypedef\s+QThreadPool\s+(\w+))"));
        for (QRegularExpressionMatchIterator it = alias.globalMatch(source.text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            types.append(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
        }
        // `QThreadPool m_workers;`, `QThreadPool* pool = nullptr;`, `QThreadPool& editorWorkers()`.
        const QRegularExpression declaration(
            QStringLiteral(R"(\b(?:%1)\b\s*([*&]?)\s*(\w+)\s*(\(?))").arg(types.join(QLatin1Char('|'))));
        QSet<QString>& names = pools.byStem[stemOf(source.relative)];
        for (QRegularExpressionMatchIterator it = declaration.globalMatch(source.text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(2) == QLatin1String("globalInstance"))
                continue;
            if (!match.captured(3).isEmpty() && match.captured(1) == QLatin1String("&"))
                pools.functions.insert(match.captured(2));
            else
                names.insert(match.captured(2));
        }
    }
    // `auto& pool = m_workers;`, `auto* pool = &workers();`: another name for a pool known.
    const QRegularExpression binding(QStringLiteral(R"(\bauto\s*[*&]*\s*(\w+)\s*=\s*[&*]?\s*(\w+)\s*(\(\s*\))?)"));
    for (const Source& source : sources) {
        QSet<QString>& names = pools.byStem[stemOf(source.relative)];
        for (QRegularExpressionMatchIterator it = binding.globalMatch(source.text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const bool called = !match.captured(3).isEmpty();
            if (called ? pools.functions.contains(match.captured(2)) : names.contains(match.captured(2)))
                names.insert(match.captured(1));
        }
    }
    return pools;
}

struct Rule {
    QRegularExpression pattern;
    QString what;
    QString exempt;  // a pattern of the files it does not hold in
};

// Every place under `sourceRoot` that starts a thread other than through the worker types, or
// queues a call on another object other than through postToMain. A queued call of an object's own
// method (`invokeMethod(this, ...)`: its work put off to the next pass of the event loop) stays on
// the thread the object lives on, the main thread for every object of ours.
std::vector<Finding> checkThreadRules(const std::vector<Source>& sources)
{
    const Pools pools = poolNames(sources);
    const auto rule = [](const char* pattern, const char* what, QString exempt = workerFiles) {
        return Rule{QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(what), std::move(exempt)};
    };
    const std::vector<Rule> rules{
        // `std::thread::hardware_concurrency()` and `std::thread::id` start nothing.
        rule(R"(\bstd::j?thread\b(?!\s*::))", "std::thread"),
        rule(R"(\bstd::async\b)", "std::async"),
        rule(R"(\bpthread_create\b)", "pthread_create"),
        rule(R"(\bQThread::create\b)", "QThread::create"),
        rule(R"(\bQtConcurrent\b)", "QtConcurrent"),
        rule(R"(\b(?:class|struct)\s+\w+[^;{()]*:[^;{()]*\bQThread\b(?!Pool))", "QThread subclass"),
        rule(R"(\bnew\s+QThread\b(?!Pool)|\bQThread\s+\w+\s*[;({])", "QThread"),
        rule(R"(\bmoveToThread\s*\()", "moveToThread"),
        rule(R"(\bQMetaObject::invokeMethod\s*\(\s*+(?!this\s*,)[^,]*,)", "invokeMethod",
             QStringLiteral("^%1$").arg(QRegularExpression::escape(postFile))),
        rule(R"(\b(?:QCoreApplication|QApplication|QGuiApplication)::postEvent\b)", "postEvent",
             QStringLiteral("^%1$").arg(QRegularExpression::escape(postFile))),
    };
    // The global pool is reached only as the pool of a task, never through a name of its own.
    const QRegularExpression globalPool(QStringLiteral(R"(\bQThreadPool::globalInstance\s*\(\s*\))"));
    const QRegularExpression asTaskPool(QStringLiteral(R"(\bstartPoolTask\s*\(\s*\*\s*$)"));
    const QRegularExpression poolStart(QStringLiteral(R"((\w+)\s*(\(\s*\))?\s*(\.|->)\s*(start|tryStart)\s*\()"));
    const QRegularExpression workerFile(workerFiles);

    std::vector<Finding> findings;
    for (const Source& source : sources) {
        const auto found = [&](qsizetype offset, const QString& what) {
            findings.push_back({source.relative, source.lineOf(offset), what});
        };
        for (const Rule& r : rules) {
            if (QRegularExpression(r.exempt).match(source.relative).hasMatch())
                continue;
            for (QRegularExpressionMatchIterator it = r.pattern.globalMatch(source.text); it.hasNext();)
                found(it.next().capturedStart(), r.what);
        }
        if (workerFile.match(source.relative).hasMatch())
            continue;
        for (QRegularExpressionMatchIterator it = globalPool.globalMatch(source.text); it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            if (!asTaskPool.match(source.text.left(at)).hasMatch())
                found(at, QStringLiteral("QThreadPool::globalInstance"));
        }
        const QSet<QString> ownPools = pools.byStem.value(stemOf(source.relative));
        for (QRegularExpressionMatchIterator it = poolStart.globalMatch(source.text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const bool called = !match.captured(2).isEmpty();
            const QString name = match.captured(1);
            if (called ? pools.functions.contains(name) : ownPools.contains(name))
                found(match.capturedStart(), QStringLiteral("QThreadPool::start"));
        }
    }
    return findings;
}

std::vector<Finding> checkThreadRules(const QString& sourceRoot) { return checkThreadRules(readSources(sourceRoot)); }

// The names that workers and pool tasks are started under, as the sources write them, each with
// the places that start one ("folder/File.cpp:line").
QMap<QString, QStringList> workerNames(const std::vector<Source>& sources)
{
    const QRegularExpression named(
        QStringLiteral(R"re((?:\bstartPoolTask\s*\([^,;]*,|(?:\.|->)\s*start\s*\()\s*"([^"]+)")re"));
    QMap<QString, QStringList> names;
    for (const Source& source : sources) {
        for (QRegularExpressionMatchIterator it = named.globalMatch(source.raw); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (source.text.at(match.capturedStart()).isSpace())
                continue;  // in a comment
            names[match.captured(1)].append(source.relative + QLatin1Char(':')
                                            + QString::number(source.lineOf(match.capturedStart())));
        }
    }
    return names;
}

std::string describe(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& f : findings)
        text +=
            (f.file + QLatin1Char(':') + QString::number(f.line) + QStringLiteral(": ") + f.what + QLatin1Char('\n'))
                .toStdString();
    return text;
}

TEST(ThreadRulesTest, TheSourceTreeStartsThreadsOnlyThroughItsWorkers)
{
    const QString sources = QStringLiteral(SABLEWICK_SOURCE_DIR "/src");
    ASSERT_TRUE(QFileInfo::exists(sources + QStringLiteral("/platform/system/PoolTask.h")));
    const std::vector<Finding> findings = checkThreadRules(sources);
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// The thread page lists every thread and pool by the name the system shows for it.
TEST(ThreadRulesTest, TheThreadPageNamesEveryWorker)
{
    const std::vector<Source> sources = readSources(QStringLiteral(SABLEWICK_SOURCE_DIR "/src"));
    QFile page(QStringLiteral(SABLEWICK_SOURCE_DIR "/docs/THREADS.md"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QMap<QString, QStringList> names = workerNames(sources);
    ASSERT_TRUE(names.contains(QStringLiteral("prefs writer"))) << "the names were not found in the sources";
    for (auto it = names.begin(); it != names.end(); ++it)
        EXPECT_TRUE(text.contains(QLatin1Char('`') + it.key() + QLatin1Char('`'))) << it.key().toStdString();
}

// What `ps -L` shows tells a thread's work: one place starts the workers of each name, so two
// kinds of work never share one.
TEST(ThreadRulesTest, EachWorkerNameIsStartedInOnePlace)
{
    const QMap<QString, QStringList> names = workerNames(readSources(QStringLiteral(SABLEWICK_SOURCE_DIR "/src")));
    ASSERT_FALSE(names.isEmpty()) << "the names were not found in the sources";
    for (auto it = names.begin(); it != names.end(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " is started at "
                                        << it.value().join(QStringLiteral(", ")).toStdString();
}

// A small tree with one file per case, fed to the same check.
TEST(ThreadRulesTest, PlantedThreadsAndCrossThreadCallsAreFound)
{
    struct Case {
        const char* file;
        const char* text;
        const char* finding;  // null when the file is sound
    };
    const std::vector<Case> cases{
        {"platform/system/WorkerThread.cpp", "std::thread m_thread;\npthread_create(&t, 0, run, 0);\n", nullptr},
        {"platform/system/PoolTask.cpp", "void f(QThreadPool& pool) { pool.start([] {}); }\n", nullptr},
        {"platform/system/MainThread.h", "QMetaObject::invokeMethod(\n    application, [] {}, Qt::QueuedConnection);\n",
         nullptr},
        {"platform/x11/Grabber.cpp", "void f() { std::thread([] {}).detach(); }\n", "std::thread"},
        {"platform/system/Counts.cpp", "int n = std::thread::hardware_concurrency();\n", nullptr},
        {"editor/Planted.cpp", "#include <thread>\nvoid f() { std::jthread([] {}); }\n", "std::thread"},
        {"editor/Commented.cpp", "int x; // not a std::thread, nor QtConcurrent::run\n/* std::async */\n", nullptr},
        {"editor/Message.cpp", "const char* text = \"no std::thread here\";\n", nullptr},
        {"editor/Async.cpp", "auto done = std::async(std::launch::async, [] {});\n", "std::async"},
        {"media/Posix.cpp", "pthread_create(&thread, nullptr, &run, this);\n", "pthread_create"},
        {"media/Subclass.h", "class Decoder final : public QThread {\n    void run() override;\n};\n",
         "QThread subclass"},
        {"media/Plain.cpp", "QThread* thread = new QThread;\n", "QThread"},
        {"media/Moved.cpp", "worker->moveToThread(&m_thread);\n", "moveToThread"},
        {"workspace/Global.cpp", "QThreadPool::globalInstance()->start([self] { work(); });\n",
         "QThreadPool::globalInstance"},
        {"workspace/Alias.cpp", "auto* pool = QThreadPool::globalInstance();\npool->start([] {});\n",
         "QThreadPool::globalInstance"},
        {"workspace/Through.cpp", "startPoolTask(*QThreadPool::globalInstance(), \"name\", [] {}, {});\n", nullptr},
        {"screenshots/Model.h", "class Model {\n    QThreadPool m_workers;\n};\n", nullptr},
        {"screenshots/Model.cpp", "void Model::go()\n{\n    m_workers.start([this] { run(); });\n}\n",
         "QThreadPool::start"},
        {"screenshots/Bound.cpp", "QThreadPool m_pool;\nvoid g()\n{\n    auto& pool = m_pool;\n    pool\n        .start([] {});\n}\n",
         "QThreadPool::start"},
        {"screenshots/Typed.cpp", "using Workers = QThreadPool;\nWorkers workers;\nvoid h() { workers.tryStart([] {}); }\n",
         "QThreadPool::start"},
        {"editor/Workers.h", "QThreadPool& editorWorkers();\n", nullptr},
        {"editor/Writes.cpp", "editorWorkers().start([state] { state->drain(); });\n", "QThreadPool::start"},
        // Another class's member of the same name is no pool.
        {"editor/Document.h", "class Document {\n    WorkerGroup m_workers;\n};\n", nullptr},
        {"editor/Document.cpp", "m_workers.start(\"open\", [] {}, {});\nm_timer.start();\n", nullptr},
        {"media/Run.cpp", "QtConcurrent::run([] {});\n", "QtConcurrent"},
        {"mainwindow/Sheet.cpp",
         "watch([this] {\n    QMetaObject::invokeMethod(&m_deviceRefresh, qOverload<>(&QTimer::start), "
         "Qt::QueuedConnection);\n});\n",
         "invokeMethod"},
        {"mainwindow/Split.cpp", "QMetaObject::invokeMethod(\n    qApp,\n    [] { refresh(); },\n    Qt::QueuedConnection);\n",
         "invokeMethod"},
        {"mainwindow/Event.cpp", "QCoreApplication::postEvent(window, new QEvent(QEvent::User));\n", "postEvent"},
        {"workspace/Canvas.cpp", "QMetaObject::invokeMethod(this, &Canvas::compose, Qt::QueuedConnection);\n", nullptr},
        {"workspace/Later.cpp", "QMetaObject::invokeMethod(\n    this,\n    &Later::run, Qt::QueuedConnection);\n",
         nullptr},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::plantTree(root.path(), cases);
    const std::vector<Finding> findings = checkThreadRules(root.path());
    test::expectPlanted(
        cases, &Case::finding,
        [&](const QString& file) {
            std::vector<QString> found;
            for (const Finding& f : findings) {
                if (f.file == file)
                    found.push_back(f.what);
            }
            return found;
        },
        describe(findings));
}

}  // namespace
}  // namespace sablewick
