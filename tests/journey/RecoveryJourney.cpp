// An edit that is not saved survives what happens to the program: a second launch with another
// file, and a hard kill.
#include "journey/SablewickJourney.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include <csignal>

namespace sablewick::journey {
namespace {

class RecoveryJourney : public SablewickJourney {
protected:
    // The program with a movie and an edit of it that is not saved: another background.
    void startEditing()
    {
        main = launchWithMovie(2);
        ASSERT_FALSE(main.isEmpty());
        activate(main);
        click("Candy", "push button");
        ASSERT_TRUE(waitFor([&] { return recoveryHoldsTheEdit(); }))
            << "no recovery file holds the edit in " << recovery().toStdString() << ": "
            << [&] {
                   QFile file(recovery() + "/Session.sablewick.json");
                   return file.open(QIODevice::ReadOnly) ? file.read(1500).toStdString() : std::string("no file");
               }();
    }
    // Whether a file in the recovery folder names the movie and holds the new background.
    bool recoveryHoldsTheEdit() const
    {
        for (QDirIterator it(recovery(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll();
            if (text.contains("clip.mp4") && text.contains("\"Candy\""))
                return true;
        }
        return false;
    }

    // The program with a longer movie and one zoom placed in its preview, once the recovery copy
    // holds it; the zoom's segment on the timeline.
    std::optional<QRect> startWithAZoom()
    {
        main = launchWithMovie(8);
        if (main.isEmpty())
            return std::nullopt;
        activate(main);
        const std::optional<QRect> zoom = addZoom();
        if (!zoom) {
            ADD_FAILURE() << "no zoom was added:\n" << JourneyAccessibility::describe(app.processId()).toStdString();
            return std::nullopt;
        }
        if (!waitFor([&] { return !recoveredZoom().isEmpty(); })) {
            ADD_FAILURE() << "the recovery copy never held the new zoom: " << recoveryText();
            return std::nullopt;
        }
        // The pointer leaves the strip, so that the segment is read as it rests.
        movePointerAway();
        return zoom;
    }

    // The manual zoom the recovery copy holds; empty while it holds none.
    QJsonObject recoveredZoom() const
    {
        QFile file(recovery() + "/Session.sablewick.json");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject project = QJsonDocument::fromJson(file.read(1 << 22)).object();
        for (const QJsonValue& event : project["events"].toArray())
            if (event.toObject()["kind"].toString() == "manual")
                return event.toObject();
        return {};
    }
    // Where the recovery copy's trim ends.
    std::optional<double> recoveredTrimEnd() const
    {
        QFile file(recovery() + "/Session.sablewick.json");
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject project = QJsonDocument::fromJson(file.read(1 << 22)).object();
        const QJsonValue end = project["settings"].toObject()["trimEnd"];
        return end.isDouble() ? std::optional(end.toDouble()) : std::nullopt;
    }
    std::string recoveryText() const
    {
        QFile file(recovery() + "/Session.sablewick.json");
        return file.open(QIODevice::ReadOnly) ? file.read(3000).toStdString() : std::string("no file");
    }

    // How the timeline names the zoom's segment: its start and its length.
    QString zoomLabel() const
    {
        static const QRegularExpression label(QStringLiteral("'(Manual zoom at [^']*)'"));
        return label.match(JourneyAccessibility::describe(app.processId())).captured(1);
    }

    // The program killed as a crash ends it, started again, and the edit taken back.
    void killAndContinueEditing()
    {
        app.kill();
        ASSERT_TRUE(app.waitForFinished(10000));
        launch();
        click("Continue editing", "push button");
        ASSERT_FALSE(waitForWindow(titled("clip")).isEmpty()) << "Continue editing opened nothing\n" << output();
    }

    // After the relaunch the timeline shows the zoom as it was named before the kill.
    void expectTheZoom(const QString& label)
    {
        EXPECT_TRUE(waitFor([&] { return zoomLabel() == label; }))
            << "expected '" << label.toStdString() << "', the timeline shows '" << zoomLabel().toStdString() << "'\n"
            << JourneyAccessibility::describe(app.processId()).toStdString();
    }

    QString main;
};

TEST_F(RecoveryJourney, ASecondLaunchWithAFileAsksBeforeReplacingAnUnsavedEdit)
{
    ASSERT_NO_FATAL_FAILURE(startEditing());
    const QString other = makeMovie("other.mp4", 1);
    const QStringList before = windows(".+");

    launch(second, {other});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second launch stayed";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_FALSE(waitForNewWindow(before).isEmpty()) << "no save prompt appeared; the main window is titled '" << desktop().windowTitle(main).toStdString() << "'";
    EXPECT_EQ(desktop().windowTitle(main).toStdString(), titled("clip").toStdString()) << "the edit was replaced";
    EXPECT_TRUE(recoveryHoldsTheEdit()) << "the recovery file lost the edit";
}

TEST_F(RecoveryJourney, AfterAKillTheRelaunchedProgramOffersTheEditBack)
{
    ASSERT_NO_FATAL_FAILURE(startEditing());
    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));

    launch();
    // Either the edit is back at once, or the welcome page offers it.
    EXPECT_TRUE(waitFor([&] {
        return !windows(titled("clip")).isEmpty()
            || JourneyAccessibility::find(app.processId(), "Continue editing", "push button").has_value();
    })) << "the edit was not offered back:\n" << JourneyAccessibility::describe(app.processId()).toStdString();
}

TEST_F(RecoveryJourney, AZoomAddedInThePreviewIsBackAfterAKill)
{
    ASSERT_TRUE(startWithAZoom());
    const QString label = zoomLabel();
    ASSERT_FALSE(label.isEmpty());
    ASSERT_NO_FATAL_FAILURE(killAndContinueEditing());
    expectTheZoom(label);
}

TEST_F(RecoveryJourney, AZoomMovedOnTheTimelineIsBackMovedAfterAKill)
{
    const std::optional<QRect> zoom = startWithAZoom();
    ASSERT_TRUE(zoom);
    const QString added = zoomLabel();
    const double start = recoveredZoom()["time"].toDouble();
    // Two seconds later: the zoom is 2.2 s long.
    drag(zoom->center(), zoom->center() + QPoint(qRound(zoom->width() * 2 / 2.2), 0));
    movePointerAway();
    ASSERT_TRUE(waitFor([&] { return !zoomLabel().isEmpty() && zoomLabel() != added; }))
        << "the drag did not move the zoom:\n" << JourneyAccessibility::describe(app.processId()).toStdString();
    const QString moved = zoomLabel();
    ASSERT_TRUE(waitFor([&] { return recoveredZoom()["time"].toDouble() > start + 1; }))
        << "the recovery copy never held the move: " << recoveryText();
    ASSERT_NO_FATAL_FAILURE(killAndContinueEditing());
    expectTheZoom(moved);
}

TEST_F(RecoveryJourney, AZoomResizedOnTheTimelineIsBackResizedAfterAKill)
{
    ASSERT_TRUE(startWithAZoom());
    const QString added = zoomLabel();
    const std::optional<QRect> grip = waitForControl("Resize zoom at.*");
    const std::optional<QRect> segment = waitForControl("Manual zoom at.*", "push button");
    ASSERT_TRUE(grip && segment) << JourneyAccessibility::describe(app.processId()).toStdString();
    // A second shorter.
    drag(grip->center(), grip->center() - QPoint(qRound(segment->width() / 2.2), 0));
    movePointerAway();
    ASSERT_TRUE(waitFor([&] { return !zoomLabel().isEmpty() && zoomLabel() != added; }))
        << "the drag did not resize the zoom:\n" << JourneyAccessibility::describe(app.processId()).toStdString();
    const QString resized = zoomLabel();
    ASSERT_TRUE(waitFor([&] {
        const QJsonValue length = recoveredZoom()["zoomDuration"];
        return length.isDouble() && length.toDouble() < 2;
    })) << "the recovery copy never held the new length: " << recoveryText();
    ASSERT_NO_FATAL_FAILURE(killAndContinueEditing());
    expectTheZoom(resized);
}

// A logout or a shutdown (SIGTERM) in the middle of a drag on a slider: the change the drag has
// made so far is no undo step yet and not in the recovery copy, which follows a pause in the
// edits. The program writes it there before it ends.
TEST_F(RecoveryJourney, AChangeUnderWayIsInTheRecoveryCopyAfterASigterm)
{
    main = launchWithMovie(2);
    ASSERT_FALSE(main.isEmpty());
    activate(main);
    const std::optional<QRect> slider = waitForControl("Trim out", "slider");
    ASSERT_TRUE(slider) << JourneyAccessibility::describe(app.processId()).toStdString();
    ASSERT_TRUE(waitFor([&] { return recoveredTrimEnd().has_value(); })) << "no recovery copy: " << recoveryText();
    const double before = *recoveredTrimEnd();
    const QImage untouched = desktop().grab(*slider);

    // Pressed on the track far from the knob, which jumps there, then moved to and fro without a
    // pause long enough to end the change, for longer than the journey needs.
    QStringList moves{"mousemove", "--sync", QString::number(slider->left() + slider->width() * 3 / 5),
                      QString::number(slider->center().y()), "mousedown", "1"};
    for (int i = 0; i < 300; ++i)
        moves << "sleep" << "0.05" << "mousemove_relative" << "--" << (i % 2 ? "-6" : "6") << "0";
    moves << "mouseup" << "1";
    QProcess drag;
    drag.setProcessEnvironment(desktop().environment());
    drag.start("xdotool", moves);
    const auto release = qScopeGuard([&] {
        stop(drag);
        desktop().xdotool({"mouseup", "1"});
    });
    ASSERT_TRUE(waitFor([&] { return differ(untouched, desktop().grab(*slider)); }, 10000))
        << "the drag did not move the slider: " << drag.readAllStandardError().toStdString();

    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(30000)) << "sablewick still runs after SIGTERM\n" << output();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "SIGTERM ended the program where it stood\n" << output();
    const std::optional<double> kept = recoveredTrimEnd();
    ASSERT_TRUE(kept) << recoveryText();
    EXPECT_LT(*kept, before - 0.3) << "the recovery copy lost the change under way";
}

TEST_F(RecoveryJourney, WhatAKilledExportLeavesBehindIsRemovedAtTheNextLaunch)
{
    // A minute of movie, long enough to be still exporting when the program is killed, with
    // recorded clicks that the interaction sounds follow.
    const QString movie = makeMovie("clip.mp4", 60, {640, 360});
    QJsonArray clicks;
    for (double time : {2.0, 20.0, 40.0})
        clicks.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                  {"time", time},
                                  {"x", 0.5},
                                  {"y", 0.5},
                                  {"kind", "click"}});
    QFile sidecar(work() + "/clip.sablewick.json");
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    sidecar.write(QJsonDocument(QJsonObject{{"events", clicks}}).toJson());
    sidecar.close();
    launch({movie});
    main = waitForWindow(titled("clip"));
    ASSERT_FALSE(main.isEmpty()) << "the movie did not open\n" << output();
    ASSERT_TRUE(waitForControl("Video preview"));
    activate(main);
    click("Audio");
    click("Follow clicks & typing");

    key(main, "ctrl+e");
    ASSERT_TRUE(waitForControl("Export quality", "slider")) << "Ctrl+E showed no export sheet";
    ASSERT_NO_FATAL_FAILURE(saveAs("Export MP4…", work() + "/exported.mp4"));
    const auto hiddenMovies = [&] {
        return QDir(work()).entryList({".sablewick-export-*"}, QDir::Files | QDir::Hidden);
    };
    const auto soundtracks = [&] {
        return QDir(home() + "/.cache/Sablewick").entryList({"Sablewick-interactions-*"}, QDir::Files);
    };
    ASSERT_TRUE(waitFor([&] { return !hiddenMovies().isEmpty() && !soundtracks().isEmpty(); }))
        << "no export under way: " << hiddenMovies().join(", ").toStdString() << "; "
        << soundtracks().join(", ").toStdString() << "\n"
        << output();
    // The folder of the export is remembered, for the next launch to look at.
    ASSERT_TRUE(waitFor([&] {
        QFile preferences(home() + "/.config/Sablewick/preferences.json");
        return preferences.open(QIODevice::ReadOnly) && preferences.read(1 << 20).contains("recentExportFolders");
    })) << "the export's folder was not remembered";

    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));
    ASSERT_FALSE(hiddenMovies().isEmpty()) << "the killed export left no hidden movie";
    ASSERT_FALSE(soundtracks().isEmpty()) << "the killed program left no interaction sounds";

    launch();
    ASSERT_FALSE(waitForMainWindow().isEmpty()) << output();
    EXPECT_TRUE(waitFor([&] { return hiddenMovies().isEmpty(); }))
        << "the relaunch left " << hiddenMovies().join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return soundtracks().isEmpty(); }))
        << "the relaunch left " << soundtracks().join(", ").toStdString();
}

}  // namespace
}  // namespace sablewick::journey
