// How the sources start threads, read from their own text: every thread of ours is a worker of the
// platform folder (WorkerThread, or a pool task through startPoolTask), so that each has the top
// that catches what it throws, a stop and a name; and work is handed to the main thread only
// through postToMain, which outlives neither the receiver nor the application object.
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

// The folder whose worker types are the only ones that start threads.
const QString workerFolder = QStringLiteral("platform");

struct Finding {
    QString file;  // relative to the source root
    int line = 0;
    QString what;
};

struct Source {
    QString relative;
    QStringList lines;  // without their // comments
};

QString withoutComment(QString line)
{
    const qsizetype comment = line.indexOf(QLatin1String("//"));
    if (comment >= 0)
        line.truncate(comment);
    return line;
}

// The pools a file may name: its own declarations and its header's (a member declared there),
// and functions anywhere that hand one out.
struct Pools {
    QMap<QString, QSet<QString>> byStem;  // "folder/Name" -> names declared as a QThreadPool
    QSet<QString> functions;              // names of functions that return a QThreadPool&
};

Pools poolNames(const std::vector<Source>& sources)
{
    // `QThreadPool m_workers;`, `QThreadPool* pool = nullptr;`, `QThreadPool& editorWorkers()`.
    const QRegularExpression declaration(QStringLiteral(R"(\bQThreadPool\s*([*&]?)\s*(\w+)\s*(\(?))"));
    Pools pools;
    for (const Source& source : sources) {
        const QString stem = source.relative.section(QLatin1Char('.'), 0, 0);
        for (const QString& line : source.lines) {
            QRegularExpressionMatchIterator matches = declaration.globalMatch(line);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                if (match.captured(2) == QLatin1String("globalInstance"))
                    continue;
                if (!match.captured(3).isEmpty() && match.captured(1) == QLatin1String("&"))
                    pools.functions.insert(match.captured(2));
                else
                    pools.byStem[stem].insert(match.captured(2));
            }
        }
    }
    return pools;
}

// Every place under `sourceRoot` that starts a thread other than through the worker folder's
// types, or queues a call across threads other than through postToMain. A queued call of an
// object's own method (`invokeMethod(this, ...)`: its work put off to the next pass of the event
// loop) stays on the thread the object lives on, the main thread for every object of ours.
std::vector<Finding> checkThreadRules(const QString& sourceRoot)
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
        Source source{root.relativeFilePath(path), {}};
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            source.lines.push_back(withoutComment(line));
        sources.push_back(std::move(source));
    }
    const Pools pools = poolNames(sources);

    const std::vector<std::pair<QRegularExpression, QString>> forbidden{
        {QRegularExpression(QStringLiteral(R"(\bstd::j?thread\b)")), QStringLiteral("std::thread")},
        {QRegularExpression(QStringLiteral(R"(\bQThread::create\b)")), QStringLiteral("QThread::create")},
        {QRegularExpression(QStringLiteral(R"(\bQtConcurrent\b)")), QStringLiteral("QtConcurrent")},
        {QRegularExpression(QStringLiteral(R"(\bQThreadPool::globalInstance\(\)\s*->\s*(start|tryStart)\s*\()")),
         QStringLiteral("QThreadPool::start")},
    };
    const QRegularExpression poolStart(QStringLiteral(R"((\w+)\s*(\(\s*\))?\s*(\.|->)\s*(start|tryStart)\s*\()"));
    const QRegularExpression invoke(QStringLiteral(R"(\bQMetaObject::invokeMethod\s*\(\s*([^,]*),)"));

    std::vector<Finding> findings;
    for (const Source& source : sources) {
        if (source.relative.section(QLatin1Char('/'), 0, 0) == workerFolder)
            continue;
        const QSet<QString> ownPools = pools.byStem.value(source.relative.section(QLatin1Char('.'), 0, 0));
        for (int i = 0; i < source.lines.size(); ++i) {
            const QString& line = source.lines[i];
            const auto found = [&](const QString& what) { findings.push_back({source.relative, i + 1, what}); };
            for (const auto& [pattern, what] : forbidden) {
                if (pattern.match(line).hasMatch())
                    found(what);
            }
            QRegularExpressionMatchIterator starts = poolStart.globalMatch(line);
            while (starts.hasNext()) {
                const QRegularExpressionMatch match = starts.next();
                const bool called = !match.captured(2).isEmpty();
                const QString name = match.captured(1);
                if (called ? pools.functions.contains(name) : ownPools.contains(name))
                    found(QStringLiteral("QThreadPool::start"));
            }
            const QRegularExpressionMatch call = invoke.match(line);
            if (call.hasMatch() && call.captured(1).trimmed() != QLatin1String("this"))
                found(QStringLiteral("invokeMethod"));
        }
    }
    return findings;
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

// A small tree with one file per case, fed to the same check.
TEST(ThreadRulesTest, PlantedThreadsAndCrossThreadCallsAreFound)
{
    struct Case {
        const char* file;
        const char* text;
        const char* finding;  // null when the file is sound
    };
    const std::vector<Case> cases{
        {"platform/system/WorkerThread.cpp", "std::thread m_thread;\nm_pool.start([] {});\n", nullptr},
        {"editor/Planted.cpp", "#include <thread>\nvoid f() { std::thread([] {}).detach(); }\n", "std::thread"},
        {"editor/Commented.cpp", "int x; // not a std::thread, nor QtConcurrent::run\n", nullptr},
        {"workspace/Global.cpp", "QThreadPool::globalInstance()->start([self] { work(); });\n", "QThreadPool::start"},
        {"workspace/Through.cpp", "startPoolTask(*QThreadPool::globalInstance(), \"name\", [] {}, {});\n", nullptr},
        {"screenshots/Model.h", "class Model {\n    QThreadPool m_workers;\n};\n", nullptr},
        {"screenshots/Model.cpp", "void Model::go()\n{\n    m_workers.start([this] { run(); });\n}\n",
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
        {"workspace/Canvas.cpp", "QMetaObject::invokeMethod(this, &Canvas::compose, Qt::QueuedConnection);\n", nullptr},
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
