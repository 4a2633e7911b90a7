/*
 * Tests the built-in catalogues of background presets, artwork and music tracks, and
 * ResourceLookup, which resolves a resource name to a file by searching root folders in order.
 * Fixture tests create temporary roots and place empty files in them with touch. They check which
 * root wins, that a directory or a name with path segments is not matched, and how the default
 * roots are built. Artwork::backgroundURL and Music::bundledURL are then checked inside a
 * ScopedRoots, which makes lookups that pass no roots search the temporary ones.
 */
#include "document/EditSettings.h"
#include "document/ResourceLookup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace sablewick {
namespace {

// Creates an empty file, making missing parent folders first. A fatal assertion in a void helper
// returns only from the helper, so a failure here is reported but the calling test goes on.
void touch(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(Catalogue, PresetsMatchTheTable)
{
    const auto& all = BackgroundPreset::all();
    // There are 26 presets; the spot checks pin down both the order and the full contents of
    // chosen entries.
    ASSERT_EQ(all.size(), 26u);
    EXPECT_EQ(all[0], (BackgroundPreset{"prism", "Prism", 0x405BDB, 0xC895E8, 0x69E5EC, 0xFFBAE6}));
    EXPECT_EQ(all[6], (BackgroundPreset{"lilac-mist", "Lilac Mist", 0xAF9ED9, 0xF2DDE5, 0xA4D8EE, 0xF2C4F0}));
    EXPECT_EQ(all[8], (BackgroundPreset{"slate", "Slate", 0x222638, 0x4C617A, std::nullopt, std::nullopt}));
    EXPECT_EQ(all[25], (BackgroundPreset{"glacier", "Glacier", 0x5DB1CA, 0xD5F1EF, 0xB8A6EE, std::nullopt}));
    std::set<QString> ids;
    for (std::size_t i = 0; i < all.size(); ++i) {
        ids.insert(all[i].id);
        // Position decides the optional colours. Entries 0 to 7 have a glow and a fourth colour, 8
        // to 19 have neither, and 20 to 25 have a glow only.
        EXPECT_EQ(all[i].glow.has_value(), i < 8 || i >= 20) << all[i].id.toStdString();
        EXPECT_EQ(all[i].fourth.has_value(), i < 8) << all[i].id.toStdString();
    }
    EXPECT_EQ(ids.size(), 26u);
    EXPECT_EQ(BackgroundPreset::named("blue-hour")->name, "Blue Hour");
    // named matches the id, not the display name.
    EXPECT_FALSE(BackgroundPreset::named("Blue Hour"));
}

TEST(Catalogue, ArtworkNamesFilesAndGroups)
{
    // Images and patterns are separate groups, and isPattern tells which group an artwork belongs
    // to.
    EXPECT_EQ(Artwork::images.size(), 3u);
    EXPECT_EQ(Artwork::patterns.size(), 10u);
    EXPECT_EQ(Artwork::name(BackgroundArtwork::patternMemphis), "Paper Shapes");
    EXPECT_EQ(Artwork::filename(BackgroundArtwork::patternMemphis), "pattern-memphis");
    EXPECT_EQ(Artwork::name(BackgroundArtwork::midnightCurrent), "Midnight Current");
    EXPECT_EQ(Artwork::filename(BackgroundArtwork::midnightCurrent), "midnight-current");
    EXPECT_FALSE(Artwork::isPattern(BackgroundArtwork::clayFolds));
    EXPECT_TRUE(Artwork::isPattern(BackgroundArtwork::patternDots));
    EXPECT_EQ(Music::library.size(), 6u);
    EXPECT_EQ(Music::trackFileName(MusicChoice::pulse), "night-pulse");
    EXPECT_EQ(Music::trackFileName(MusicChoice::motion), "soft-motion");
}

TEST(Catalogue, SelectedArtworkFollowsTheKind)
{
    using A = BackgroundArtwork;
    // Pattern and image kinds fall back to their own default, patternDots or glassFlow, when the
    // stored artwork is absent or belongs to the other group. Every other kind reports none,
    // whatever is stored.
    const struct {
        BackgroundKind kind;
        std::optional<A> stored;
        std::optional<A> expected;
    } cases[] = {
        {BackgroundKind::pattern, std::nullopt, A::patternDots},
        {BackgroundKind::pattern, A::clayFolds, A::patternDots},
        {BackgroundKind::pattern, A::patternWaves, A::patternWaves},
        {BackgroundKind::image, std::nullopt, A::glassFlow},
        {BackgroundKind::image, A::patternGrid, A::glassFlow},
        {BackgroundKind::image, A::glassFlow, A::glassFlow},
        {BackgroundKind::image, A::clayFolds, A::clayFolds},
        {BackgroundKind::image, A::midnightCurrent, A::midnightCurrent},
        {BackgroundKind::gradient, A::patternDots, std::nullopt},
        {BackgroundKind::solid, A::clayFolds, std::nullopt},
        {BackgroundKind::hidden, A::patternDots, std::nullopt},
    };
    for (const auto& c : cases) {
        EditSettings s;
        s.backgroundKind = c.kind;
        s.backgroundArtwork = c.stored;
        EXPECT_EQ(Artwork::selected(s), c.expected) << storedValue(c.kind);
    }
}

// Three temporary folders, each with a path to an Assets folder inside it; roots() lists them in
// index order, so root(0) is searched first.
class ResourceLookupTest : public ::testing::Test {
protected:
    QString root(int i) const { return QDir(m_dirs[i].path()).filePath("Assets"); }
    // Backgrounds are looked up as .jpg files in the Backgrounds folder of a root.
    QString background(int i, const char* name) const { return root(i) + "/Backgrounds/" + name + ".jpg"; }
    QStringList roots() const { return {root(0), root(1), root(2)}; }

    QTemporaryDir m_dirs[3];
};

TEST_F(ResourceLookupTest, FindsAResourceInEachFolderInOrder)
{
    using ResourceLookup::Folder;
    EXPECT_FALSE(ResourceLookup::find(Folder::backgrounds, "gradient-prism", roots()));

    // The file is created in the last root, then the middle one, then the first. Each time the
    // earliest root that has the file wins.
    touch(background(2, "gradient-prism"));
    EXPECT_EQ(ResourceLookup::find(Folder::backgrounds, "gradient-prism", roots()),
              QUrl::fromLocalFile(background(2, "gradient-prism")));
    touch(background(1, "gradient-prism"));
    EXPECT_EQ(ResourceLookup::find(Folder::backgrounds, "gradient-prism", roots()),
              QUrl::fromLocalFile(background(1, "gradient-prism")));
    touch(background(0, "gradient-prism"));
    EXPECT_EQ(ResourceLookup::find(Folder::backgrounds, "gradient-prism", roots()),
              QUrl::fromLocalFile(background(0, "gradient-prism")));

    // Music lies in its own folder with its own extension.
    EXPECT_FALSE(ResourceLookup::find(Folder::music, "gradient-prism", roots()));
    touch(root(1) + "/Music/bloom.m4a");
    EXPECT_EQ(ResourceLookup::find(Folder::music, "bloom", roots()), QUrl::fromLocalFile(root(1) + "/Music/bloom.m4a"));

    // A folder of that name is no file, and a name never climbs out of its folder.
    ASSERT_TRUE(QDir().mkpath(background(0, "pattern-dots")));
    EXPECT_FALSE(ResourceLookup::find(Folder::backgrounds, "pattern-dots", roots()));
    touch(root(0) + "/secret.jpg");
    EXPECT_FALSE(ResourceLookup::find(Folder::backgrounds, "../secret", roots()));
}

TEST_F(ResourceLookupTest, DefaultRootsAreTheApplicationsThenTheWorkingDirectory)
{
    const QStringList app = ResourceLookup::applicationRoots();
    // At least four application roots. The first is the Assets folder beside the executable, the
    // second is share/sablewick/Assets one level above it, the folder the test build names is
    // among them, and the last ends in the installed share folder.
    ASSERT_GE(app.size(), 4);
    EXPECT_EQ(app[0], QCoreApplication::applicationDirPath() + "/Assets");
    // A tree installed under another prefix than the configured one still finds its resources.
    EXPECT_EQ(app[1], QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/sablewick/Assets"));
    EXPECT_TRUE(app.contains(QDir::cleanPath(SABLEWICK_TEST_BUILD_ASSETS_DIR)));
    EXPECT_TRUE(app.back().endsWith("/share/sablewick/Assets")) << app.back().toStdString();

    // The working directory is looked at again on every call.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dirs[2].path()));
    // Taken while the working directory is m_dirs[2]. The list must hold all application roots
    // first and that folder's Assets last.
    const QStringList all = ResourceLookup::roots();
    // A name the application's own resources never hold, so only the working directory has it.
    touch(background(2, "working-directory-only"));
    const std::optional<QUrl> found = ResourceLookup::find(ResourceLookup::Folder::backgrounds, "working-directory-only");
    // Restored before any expectation is checked, so later tests do not run in the temporary
    // folder.
    QDir::setCurrent(previous);
    EXPECT_EQ(all.mid(0, app.size()), app);
    EXPECT_EQ(all.back(), root(2));
    EXPECT_EQ(found, QUrl::fromLocalFile(background(2, "working-directory-only")));
}

TEST_F(ResourceLookupTest, BackgroundAndMusicLocations)
{
    const ResourceLookup::ScopedRoots scoped(roots());
    EditSettings s;  // gradient "prism"
    // No root holds the gradient's file yet, so there is no URL.
    EXPECT_FALSE(Artwork::backgroundURL(s));
    touch(background(2, "gradient-prism"));
    EXPECT_EQ(Artwork::backgroundURL(s), QUrl::fromLocalFile(background(2, "gradient-prism")));
    // The background's own fileURL resolves through the same scoped roots.
    EXPECT_EQ(s.background.fileURL(), QUrl::fromLocalFile(background(2, "gradient-prism")));

    touch(background(1, "glass-flow"));
    touch(background(1, "pattern-dots"));
    s.backgroundKind = BackgroundKind::image;
    s.backgroundArtwork = BackgroundArtwork::patternDots;
    // The image kind ignores a stored pattern and falls back to glass-flow, as Artwork::selected
    // does.
    EXPECT_EQ(Artwork::backgroundURL(s), QUrl::fromLocalFile(background(1, "glass-flow")));
    s.backgroundImageURL = QUrl::fromLocalFile("/nowhere/own picture.png");
    EXPECT_EQ(Artwork::backgroundURL(s), s.backgroundImageURL);  // the user's picture, unchecked
    s.backgroundKind = BackgroundKind::pattern;
    // Switching back to the pattern kind makes the stored pattern count again.
    EXPECT_EQ(Artwork::backgroundURL(s), QUrl::fromLocalFile(background(1, "pattern-dots")));
    s.backgroundArtwork = BackgroundArtwork::patternGrid;
    EXPECT_FALSE(Artwork::backgroundURL(s));  // its file is missing
    for (const BackgroundKind kind : {BackgroundKind::solid, BackgroundKind::hidden}) {
        s.backgroundKind = kind;
        EXPECT_FALSE(Artwork::backgroundURL(s));
    }

    // Bundled tracks are .m4a files in a root's Music folder. none and custom give no URL, even
    // when files of those names, or with an empty name, exist there.
    EXPECT_FALSE(Music::bundledURL(MusicChoice::glass));
    touch(root(0) + "/Music/glass-light.m4a");
    touch(root(0) + "/Music/none.m4a");
    touch(root(0) + "/Music/custom.m4a");
    touch(root(0) + "/Music/.m4a");
    EXPECT_EQ(Music::bundledURL(MusicChoice::glass), QUrl::fromLocalFile(root(0) + "/Music/glass-light.m4a"));
    EXPECT_FALSE(Music::bundledURL(MusicChoice::none));
    EXPECT_FALSE(Music::bundledURL(MusicChoice::custom));
}

}  // namespace
}  // namespace sablewick
