// The folders' layering, read from the sources' own #include lines: a folder includes only
// folders before it in the build order, never a folder that stands beside it, and nothing below
// the kit includes a widget header.
#include "app/PlantedTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sablewick {
namespace {

// The first folder that may hold views; every folder before it is widget-free. The kit knows
// preferences and the theme but never a model: the folders between the renderer and the kit.
const QString firstViewFolder = QStringLiteral("components");
const QString lastLayerBelowModels = QStringLiteral("rendering");

// Folders that stand side by side on one layer: each may include the layers below, none includes
// another of its group, whatever their places in the build order. The models know nothing of one
// another, and the two windows share only the workspace and the kit below them.
const std::vector<QStringList> sideBySide{
    {QStringLiteral("editor"), QStringLiteral("recording"), QStringLiteral("screenshots")},
    {QStringLiteral("mainwindow"), QStringLiteral("screenshoteditor")},
};

struct Layering {
    QStringList folders;             // bottom first
    QSet<QString> widgetHeaders;     // bare names such as "QWidget"
    std::vector<QStringList> peers;  // groups of folders side by side
};

// Whether `a` and `b` are two folders of one side-by-side group.
bool standSideBySide(const Layering& layering, const QString& a, const QString& b)
{
    if (a == b)
        return false;
    for (const QStringList& group : layering.peers) {
        if (group.contains(a) && group.contains(b))
            return true;
    }
    return false;
}

// The folder order as the top CMakeLists.txt builds it.
QStringList buildOrder(const QString& topCMakeLists)
{
    QFile file(topCMakeLists);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression list(QStringLiteral(R"(set\(\s*SABLEWICK_FOLDERS\s+([^)]*)\))"));
    const QRegularExpressionMatch match = list.match(text);
    if (!match.hasMatch())
        return {};
    return match.captured(1).split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
}

// The class headers of the installed QtWidgets module. Names that QtGui or QtCore also ship
// (Qt 6 moved QAction, QShortcut and the undo stack to QtGui) are not widget headers.
QSet<QString> installedWidgetHeaders()
{
    const QDir headers(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    const auto names = [&](const char* module) {
        const QStringList list = QDir(headers.filePath(QString::fromLatin1(module))).entryList(QDir::Files);
        return QSet<QString>(list.begin(), list.end());
    };
    QSet<QString> widgets = names("QtWidgets");
    widgets.subtract(names("QtGui"));
    widgets.subtract(names("QtCore"));
    return widgets;
}

struct Violation {
    QString file;  // relative to the source root
    int line = 0;
    QString include;
    QString reason;
};

// Every include line of every source file under `sourceRoot`: `admit` takes a file's path relative
// to the root and says whether its lines are read (it may note a violation of its own); `include`
// then sees each include line with the file's path and the line's number. A file that cannot be
// read is a violation.
void readIncludes(
    const QString& sourceRoot, std::vector<Violation>& violations,
    const std::function<bool(const QString& relative)>& admit,
    const std::function<void(const QString& path, int number, const QRegularExpressionMatch& match)>& include,
    const QRegularExpression& includeLine)
{
    const QDir root(sourceRoot);
    QDirIterator files(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = root.relativeFilePath(path);
        if (!admit(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            violations.push_back({relative, 0, {}, QStringLiteral("unreadable")});
            continue;
        }
        int number = 0;
        while (!file.atEnd()) {
            const QRegularExpressionMatch match = includeLine.match(QString::fromUtf8(file.readLine()));
            ++number;
            if (match.hasMatch())
                include(path, number, match);
        }
    }
}

// What the check found in one planted file, for expectPlanted.
std::function<std::vector<QString>(const QString&)> includesFoundIn(const std::vector<Violation>& violations)
{
    return [&violations](const QString& file) {
        std::vector<QString> found;
        for (const Violation& v : violations) {
            if (v.file == file)
                found.push_back(v.include);
        }
        return found;
    };
}

// Every include under `sourceRoot` (one folder per layer) that breaks the layering.
std::vector<Violation> checkLayering(const QString& sourceRoot, const Layering& layering)
{
    const QDir root(sourceRoot);
    const int viewRank = static_cast<int>(layering.folders.indexOf(firstViewFolder));
    const int firstModelRank = static_cast<int>(layering.folders.indexOf(lastLayerBelowModels)) + 1;
    const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    std::vector<Violation> violations;

    QString relative;
    QString folder;
    int rank = -1;
    const auto admit = [&](const QString& file) {
        relative = file;
        folder = relative.section(QLatin1Char('/'), 0, 0);
        rank = static_cast<int>(layering.folders.indexOf(folder));
        if (!relative.contains(QLatin1Char('/')))
            return false;  // nothing lives at the top of the tree
        if (rank < 0)
            violations.push_back({relative, 0, {}, QStringLiteral("folder missing from the build order")});
        return rank >= 0;
    };
    const auto check =
        [&](const QString& path, int lineNumber, const QRegularExpressionMatch& match) {
            const bool quoted = match.captured(1) == QLatin1String("\"");
            QString include = match.captured(2).trimmed();
            if (quoted && include.contains(QLatin1String(".."))) {
                // Resolved against the including file's folder, as the compiler would first try.
                include = root.relativeFilePath(QDir::cleanPath(QFileInfo(path).absolutePath() + QLatin1Char('/') + include));
            }
            const QString first = include.section(QLatin1Char('/'), 0, 0);
            if (include.contains(QLatin1Char('/'))) {
                const int includedRank = static_cast<int>(layering.folders.indexOf(first));
                if (includedRank > rank)
                    violations.push_back({relative, lineNumber, include,
                                          folder + QStringLiteral(" may not include ") + first});
                else if (standSideBySide(layering, folder, first))
                    violations.push_back({relative, lineNumber, include,
                                          folder + QStringLiteral(" stands beside ") + first
                                              + QStringLiteral(" and may not include it")});
                else if (rank == viewRank && includedRank >= firstModelRank && includedRank < viewRank)
                    violations.push_back({relative, lineNumber, include,
                                          QStringLiteral("the kit may not include the model folder ") + first});
            }
            const bool widgets = first == QLatin1String("QtWidgets")
                || (!include.contains(QLatin1Char('/')) && layering.widgetHeaders.contains(include));
            if (widgets && rank < viewRank)
                violations.push_back({relative, lineNumber, include,
                                      folder + QStringLiteral(" is below the kit and may not use widgets")});
        };
    readIncludes(sourceRoot, violations, admit, check, includeLine);
    return violations;
}

// The rooms of the platform in rows, bottom first: what every room may use (threads, clocks,
// files), then the interfaces and plain types that the systems' rooms share (a screen's layout and
// pictures, the system-wide keys), then one room for each system the program speaks to, side by
// side. A room includes only itself and the rows below it; nothing lies outside every room.
const std::vector<QStringList> platformRooms{
    {QStringLiteral("system")},
    {QStringLiteral("screen"), QStringLiteral("input")},
    {QStringLiteral("sound"), QStringLiteral("accessibility"), QStringLiteral("x11"), QStringLiteral("wayland")},
};

int roomRow(const QString& room)
{
    for (std::size_t row = 0; row < platformRooms.size(); ++row) {
        if (platformRooms[row].contains(room))
            return static_cast<int>(row);
    }
    return -1;
}

// Every include of a platform file (under `platformRoot`) that leaves its room for one beside or
// above it, and every file outside the rooms.
std::vector<Violation> checkPlatformRooms(const QString& platformRoot)
{
    const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"(platform/([^/"]+)/[^"]*)")re"));
    std::vector<Violation> violations;
    QString relative;
    QString room;
    int row = -1;
    const auto admit = [&](const QString& file) {
        relative = file;
        room = relative.section(QLatin1Char('/'), 0, 0);
        row = roomRow(room);
        if (!relative.contains(QLatin1Char('/')) || row < 0) {
            violations.push_back({relative, 0, {}, QStringLiteral("outside every room of the platform")});
            return false;
        }
        return true;
    };
    const auto check = [&](const QString&, int lineNumber, const QRegularExpressionMatch& match) {
        const QString include = match.captured(1);
        const QString included = match.captured(2);
        if (included == room)
            return;
        const int includedRow = roomRow(included);
        if (includedRow < 0 || includedRow >= row)
            violations.push_back(
                {relative, lineNumber, include, room + QStringLiteral(" may not include the room ") + included});
    };
    readIncludes(platformRoot, violations, admit, check, includeLine);
    return violations;
}

std::string describe(const std::vector<Violation>& violations)
{
    std::string text;
    for (const Violation& v : violations)
        text += (v.file + QLatin1Char(':') + QString::number(v.line) + QStringLiteral(": ") + v.include
                 + QStringLiteral(" (") + v.reason + QStringLiteral(")\n"))
                    .toStdString();
    return text;
}

TEST(LayeringTest, TheSourceTreeKeepsItsLayers)
{
    Layering layering{buildOrder(QStringLiteral(SABLEWICK_SOURCE_DIR "/CMakeLists.txt")), installedWidgetHeaders(),
                      sideBySide};
    ASSERT_GE(layering.folders.size(), 10) << "the build order was not found";
    ASSERT_TRUE(layering.folders.contains(firstViewFolder));
    for (const QStringList& group : sideBySide) {
        for (const QString& folder : group)
            ASSERT_TRUE(layering.folders.contains(folder)) << folder.toStdString() << " is not built";
    }
    ASSERT_TRUE(layering.widgetHeaders.contains(QStringLiteral("QWidget"))) << "the QtWidgets headers were not found";
    ASSERT_FALSE(layering.widgetHeaders.contains(QStringLiteral("QShortcut")));
    const std::vector<Violation> violations = checkLayering(QStringLiteral(SABLEWICK_SOURCE_DIR "/src"), layering);
    EXPECT_TRUE(violations.empty()) << describe(violations);
}

QString readPage(const QString& path)
{
    QFile page(path);
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// The map of the code names every folder of the build, every room of the platform, and every
// top-level folder that the build goes into, each in backticks, so that none drifts off it.
TEST(LayeringTest, TheArchitecturePageMapsEveryFolderAndRoom)
{
    const QString page = readPage(QStringLiteral(SABLEWICK_SOURCE_DIR "/docs/ARCHITECTURE.md"));
    ASSERT_FALSE(page.isEmpty()) << "docs/ARCHITECTURE.md was not read";
    const QStringList folders = buildOrder(QStringLiteral(SABLEWICK_SOURCE_DIR "/CMakeLists.txt"));
    ASSERT_GE(folders.size(), 10) << "the build order was not found";
    const auto named = [&page](const QString& name) {
        return page.contains(QLatin1Char('`') + name + QLatin1Char('`'));
    };
    for (const QString& folder : folders)
        EXPECT_TRUE(named(folder)) << "the folder " << folder.toStdString() << " is not on the map";
    const QStringList rooms =
        QDir(QStringLiteral(SABLEWICK_SOURCE_DIR "/src/platform")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(rooms.contains(QStringLiteral("system")));
    for (const QString& room : rooms)
        EXPECT_TRUE(named(room + QLatin1Char('/')))
            << "the platform's room " << room.toStdString() << " is not on the map";
    // The folders the build goes into, as the top CMakeLists.txt names them.
    QFile cmake(QStringLiteral(SABLEWICK_SOURCE_DIR "/CMakeLists.txt"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const QString build = QString::fromUtf8(cmake.readAll());
    QSet<QString> built;
    const QRegularExpression subdirectory(QStringLiteral(R"(add_subdirectory\(\s*([A-Za-z0-9_]+))"));
    for (auto match = subdirectory.globalMatch(build); match.hasNext();)
        built.insert(match.next().captured(1));
    EXPECT_GE(built.size(), 4) << "src, tests, tools and bench were not found";
    for (const QString& folder : built)
        EXPECT_TRUE(named(folder + QLatin1Char('/'))) << "the folder " << folder.toStdString() << "/ is not on the map";
}

// Every category is its folder's own, "sablewick.<folder>", with its debug lines off until the
// user turns them on; the README names each.
TEST(LayeringTest, EachFolderLogsUnderItsOwnCategoryWithDebugOff)
{
    const QString readme = readPage(QStringLiteral(SABLEWICK_SOURCE_DIR "/README.md"));
    ASSERT_FALSE(readme.isEmpty()) << "README.md was not read";
    const QRegularExpression declared(
        QStringLiteral(R"re(Q_LOGGING_CATEGORY\(\s*\w+\s*,\s*"([^"]+)"\s*(,\s*(\w+))?\s*\))re"));
    const QDir root(QStringLiteral(SABLEWICK_SOURCE_DIR "/src"));
    QDirIterator files(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QSet<QString> folders;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString folder = root.relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        const QString text = readPage(path);
        for (auto match = declared.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QString name = found.captured(1);
            const std::string where = root.relativeFilePath(path).toStdString() + ": " + name.toStdString();
            EXPECT_EQ(name, QStringLiteral("sablewick.") + folder) << where;
            EXPECT_EQ(found.captured(3), QStringLiteral("QtInfoMsg")) << where << " shows its debug lines by default";
            EXPECT_FALSE(folders.contains(folder)) << where << " is a second category of its folder";
            folders.insert(folder);
            EXPECT_TRUE(readme.contains(QLatin1Char('`') + name + QLatin1Char('`')))
                << where << " is not in the README";
        }
    }
    EXPECT_GE(folders.size(), 10) << "the categories were not found";
}

TEST(LayeringTest, EachPlatformRoomIncludesOnlyItselfAndTheRoomsBelow)
{
    const std::vector<Violation> violations = checkPlatformRooms(QStringLiteral(SABLEWICK_SOURCE_DIR "/src/platform"));
    EXPECT_TRUE(violations.empty()) << describe(violations);
}

TEST(LayeringTest, PlantedWrongPlatformIncludesAreFound)
{
    struct Case {
        const char* file;
        const char* text;
        const char* wrongInclude;  // null when the file is sound
    };
    const std::vector<Case> cases{
        {"system/Clock.cpp", "#include \"platform/system/Clock.h\"\n", nullptr},
        {"system/Up.cpp", "#include \"platform/screen/Layout.h\"\n", "platform/screen/Layout.h"},
        {"screen/Layout.h", "#include \"platform/system/Clock.h\"\n#include \"platform/input/Keys.h\"\n",
         "platform/input/Keys.h"},
        {"wayland/Outputs.h", "#include \"platform/screen/Layout.h\"\n#include \"platform/x11/List.h\"\n",
         "platform/x11/List.h"},
        {"x11/Keys.cpp", "#  include \"platform/input/Keys.h\"\n#include \"platform/sound/Pulse.h\"\n",
         "platform/sound/Pulse.h"},
        {"sound/Pulse.cpp", "#include \"platform/nowhere/Thing.h\"\n", "platform/nowhere/Thing.h"},
        {"Loose.h", "#include <QString>\n", ""},
        {"stray/Thing.cpp", "#include <QString>\n", ""},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::plantTree(root.path(), cases);
    const std::vector<Violation> violations = checkPlatformRooms(root.path());
    test::expectPlanted(cases, &Case::wrongInclude, includesFoundIn(violations), describe(violations));
}

// A small tree with one file per case, fed to the same check.
TEST(LayeringTest, PlantedWrongIncludesAreFound)
{
    const Layering layering{{QStringLiteral("platform"), QStringLiteral("rendering"), QStringLiteral("editor"),
                             QStringLiteral("recording"), QStringLiteral("screenshots"), QStringLiteral("components"),
                             QStringLiteral("workspace"), QStringLiteral("mainwindow"),
                             QStringLiteral("screenshoteditor"), QStringLiteral("app")},
                            {QStringLiteral("QWidget"), QStringLiteral("QLabel")},
                            sideBySide};
    struct Case {
        const char* file;
        const char* text;
        const char* wrongInclude;  // null when the file is sound
    };
    const std::vector<Case> cases{
        {"platform/Clock.h", "#include <QObject>\n#include \"platform/Other.h\"\n", nullptr},
        {"rendering/Writer.cpp", "#include \"rendering/Writer.h\"\n#include \"platform/Clock.h\"\n", nullptr},
        {"rendering/Reader.cpp", "// reads\n#include \"editor/EditorModel.h\"\n", "editor/EditorModel.h"},
        {"platform/Up.h", "#  include <app/Window.h>\n", "app/Window.h"},
        {"platform/x11/Nested.cpp", "#include \"platform/system/Clock.h\"\n#include \"rendering/Writer.h\"\n",
         "rendering/Writer.h"},
        {"rendering/Relative.cpp", "#include \"../recording/Recorder.h\"\n", "recording/Recorder.h"},
        {"editor/Peer.cpp", "#include \"recording/Recorder.h\"\n", "recording/Recorder.h"},
        {"recording/Peer.cpp", "#include \"editor/EditorModel.h\"\n", "editor/EditorModel.h"},
        {"screenshots/Capture.cpp", "#include \"recording/RecorderError.h\"\n", "recording/RecorderError.h"},
        {"editor/View.cpp", "#include <QLabel>\n", "QLabel"},
        {"rendering/Module.cpp", "#include <QtWidgets/QSlider>\n", "QtWidgets/QSlider"},
        {"components/Button.cpp", "#include <QWidget>\n#include \"platform/Clock.h\"\n", nullptr},
        {"components/Panel.cpp", "#include \"editor/EditorModel.h\"\n", "editor/EditorModel.h"},
        {"workspace/Tab.cpp", "#include \"editor/EditorModel.h\"\n#include \"mainwindow/Text.h\"\n",
         "mainwindow/Text.h"},
        {"mainwindow/Window.cpp", "#include \"workspace/Tab.h\"\n#include \"components/Sheet.h\"\n", nullptr},
        {"mainwindow/Menu.cpp", "#include \"screenshoteditor/Setup.h\"\n", "screenshoteditor/Setup.h"},
        {"screenshoteditor/View.cpp", "#include \"workspace/Tab.h\"\n#include \"mainwindow/Sheet.h\"\n",
         "mainwindow/Sheet.h"},
        {"app/Main.cpp",
         "#include <QtWidgets/QApplication>\n#include \"components/Button.h\"\n#include \"mainwindow/Window.h\"\n"
         "#include \"screenshoteditor/View.h\"\n",
         nullptr},
        {"stray/Thing.cpp", "#include <QString>\n", ""},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    test::plantTree(root.path(), cases);
    const std::vector<Violation> violations = checkLayering(root.path(), layering);
    test::expectPlanted(cases, &Case::wrongInclude, includesFoundIn(violations), describe(violations));
}

}  // namespace
}  // namespace sablewick
