/*
 * Builds the Audio inspector page from three sections: the recording volume, interaction sounds,
 * and music. Each control reads and writes the document's edit settings through bindings. The
 * constructor builds every widget first, then connects settings, interaction-event, playback and
 * ContentState signals to refresh(). refresh() is the only place that sets visibility, texts,
 * selection and playing marks from the current model. Widgets and row lists built here are later
 * indexed by refresh, so the build and refresh steps must stay in step.
 */
#include "workspace/AudioTab.h"

#include "components/StudioButton.h"
#include "components/StudioDialogs.h"
#include "components/StudioIcons.h"
#include "components/StudioLabel.h"
#include "components/StudioMusicRow.h"
#include "components/StudioPaint.h"
#include "components/StudioSegments.h"
#include "components/StudioSlider.h"
#include "components/StudioSwitch.h"
#include "editor/EditorDocument.h"
#include "editor/EditorPlayback.h"
#include "workspace/ContentState.h"
#include "workspace/InspectorBindings.h"
#include "workspace/InspectorParts.h"
#include "workspace/InspectorSection.h"
#include "workspace/InspectorText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sablewick {

using namespace InspectorBindings;

namespace {

// A volume as its slider shows it (the default while absent, held within 0...1); a move stores
// exactly what the slider gives.
StudioBinding<double> volume(EditorDocument& document, std::optional<double> EditSettings::*field, double absent)
{
    // Only the setter of the stored binding is kept.
    StudioBinding<double> stored = optionalSetting(document, field, absent);
    // The getter reads the document's settings on every call and captures nothing else, so refresh
    // always shows the current value. The document is captured by reference and must outlive the
    // slider.
    return {[&document, field, absent] { return InspectorText::shownVolume(document.settings().*field, absent); },
            stored.set};
}

QString styleTitle(InteractionSoundStyle style)
{
    return style == InteractionSoundStyle::tactile ? QStringLiteral("Tactile") : QStringLiteral("Musical");
}

// Returns the widget and hands its new zero-margin column back through the out parameter, so
// callers can add rows to a box whose visibility they toggle as one piece.
QWidget* column(QVBoxLayout** layout, int spacing)
{
    auto* widget = new QWidget;
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

// Shown while the soundtrack of the clicks and keys is being made.
QWidget* preparingNotice()
{
    auto* notice = new QWidget;
    auto* preparing = new QHBoxLayout(notice);
    preparing->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar;
    // A range of 0 to 0 makes the bar show a busy indicator instead of a fraction.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 6);
    preparing->addWidget(progress);
    // A stretch of 1 gives the caption all the width the fixed-size bar does not take.
    preparing->addWidget(new StudioLabel(QStringLiteral("Preparing local soundtrack…"), StudioTextStyle::caption,
                                         StudioLabelRole::secondary),
                         1);
    return notice;
}

}  // namespace

AudioTab::AudioTab(EditorDocument& document, EditorPlayback& playback, ContentState& state, FileChooser chooseFile,
                   QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_playback(playback)
    , m_state(state)
    , m_chooseFile(std::move(chooseFile))
{
    // All three sections are stacked into this page column in build order.
    QVBoxLayout* page = InspectorParts::page(this);

    QVBoxLayout* original = InspectorParts::section(page, QStringLiteral("Original audio"))->column();
    m_sourceVolume = InspectorParts::settingSlider(
        original, QStringLiteral("Recording volume"),
        volume(document, &EditSettings::sourceVolume, EditDefaults::sourceVolume), 0, 1, InspectorText::percent);
    original->addWidget(InspectorParts::note(QStringLiteral("Set to zero to mute the original recording. Music has its own volume.")));

    // The interaction and music sections must be built before the first refresh(), which
    // dereferences every member they create.
    makeInteractionSounds(page);
    makeMusic(page);

    // Either a settings change or a new set of interaction events can change what the page shows,
    // so both signals lead to the same full refresh.
    for (auto signal : {&EditorDocument::settingsChanged, &EditorDocument::interactionEventsChanged})
        connect(&document, signal, this, &AudioTab::refresh);
    for (auto signal : {&EditorPlayback::isPreparingInteractionSoundsChanged,
                        &EditorPlayback::interactionSoundErrorChanged, &EditorPlayback::auditioningMusicChanged})
        connect(&playback, signal, this, &AudioTab::refresh);
    connect(&state, &ContentState::changed, this, &AudioTab::refresh);
    // Fills the texts, visibility and selection that the builders left empty or at default.
    refresh();
}

void AudioTab::makeInteractionSounds(QVBoxLayout* page)
{
    QVBoxLayout* sounds = InspectorParts::section(page, QStringLiteral("Interaction sounds"))->column();
    // The switch's own binding writes the setting. refresh() additionally disables it when the
    // recording has no interaction events.
    m_interaction = new StudioSwitch(
        QStringLiteral("Follow clicks & typing"),
        optionalSetting(m_document, &EditSettings::interactionSounds, EditDefaults::interactionSounds));
    sounds->addWidget(m_interaction);
    m_interactionNote = InspectorParts::note(QString());
    sounds->addWidget(m_interactionNote);
    QVBoxLayout* details = nullptr;
    // Everything below the main switch sits in this one box, which refresh() hides unless there
    // are timings and interaction sounds are in effect.
    m_interactionDetails = column(&details, 14);
    m_style = StudioSegments::make<InteractionSoundStyle>(
        QStringLiteral("Sound style"),
        optionalSetting(m_document, &EditSettings::interactionSoundStyle, EditDefaults::interactionSoundStyle),
        {InteractionSoundStyle::musical, InteractionSoundStyle::tactile}, styleTitle);
    details->addWidget(m_style);
    m_styleNote = InspectorParts::note(QString());
    details->addWidget(m_styleNote);
    auto* switches = new QHBoxLayout;
    switches->setSpacing(16);
    // Builds the Clicks switch and then the Typing switch, each bound to its own optional setting
    // and default. m_soundSwitches keeps them in that order.
    for (const auto& [title, field, absent] :
         {std::tuple{QStringLiteral("Clicks"), &EditSettings::clickSounds, EditDefaults::clickSounds},
          std::tuple{QStringLiteral("Typing"), &EditSettings::typingSounds, EditDefaults::typingSounds}}) {
        auto* toggle = new StudioSwitch(title, optionalSetting(m_document, field, absent), StudioControlSize::compact);
        m_soundSwitches.push_back(toggle);
        switches->addWidget(toggle, 0, Qt::AlignVCenter);
    }
    switches->addStretch(1);
    details->addLayout(switches);
    m_interactionVolume = InspectorParts::settingSlider(
        details, QStringLiteral("Interaction volume"),
        volume(m_document, &EditSettings::interactionVolume, EditDefaults::interactionVolume), 0, 1,
        InspectorText::percent);
    // The busy notice and the failure box are always in the layout; refresh() shows each one
    // according to the playback state.
    m_preparing = preparingNotice();
    details->addWidget(m_preparing);
    m_failure = makeFailure();
    details->addWidget(m_failure);
    details->addWidget(InspectorParts::note(
        QStringLiteral("Typing follows detected bursts, not individual keys. Included in MP4 and MOV exports; GIF is "
                       "silent."),
        StudioTextStyle::caption2));
    sounds->addWidget(m_interactionDetails);
}

// Why the soundtrack could not be made, and a second try.
QWidget* AudioTab::makeFailure()
{
    QVBoxLayout* failure = nullptr;
    QWidget* box = column(&failure, 6);
    m_failureText = new QLabel;
    m_failureText->setWordWrap(true);
    m_failureText->setFont(studioFont(StudioTextStyle::caption));
    failure->addWidget(m_failureText);
    StudioButton* retry = InspectorParts::button(QStringLiteral("Try again"));
    // Try again asks playback to configure the music preview again. The failure box then hides or
    // stays through refresh(), according to interactionSoundError.
    connect(retry, &QAbstractButton::clicked, &m_playback, &EditorPlayback::configureMusicPreview);
    failure->addWidget(retry, 0, Qt::AlignLeft);
    return box;
}

void AudioTab::makeMusic(QVBoxLayout* page)
{
    QVBoxLayout* music = InspectorParts::section(page, QStringLiteral("Music"))->column();
    music->addLayout(makeMusicHeader());

    m_disclosure = new StudioButton(InspectorText::musicLibraryTitle(), QString(), StudioButtonVariant::tertiary,
                                    StudioControlSize::compact);
    // Only flips the flag in ContentState. The chevron and the library's visibility change when
    // refresh() reads musicLibraryExpanded.
    connect(m_disclosure, &QAbstractButton::clicked, this,
            [this] { m_state.setMusicLibraryExpanded(!m_state.musicLibraryExpanded()); });
    music->addWidget(m_disclosure, 0, Qt::AlignLeft);
    m_library = makeLibrary();
    music->addWidget(m_library);

    m_import = InspectorParts::button(QStringLiteral("Import your own audio…"));
    connect(m_import, &QAbstractButton::clicked, this, &AudioTab::chooseMusicFile);
    music->addWidget(m_import, 0, Qt::AlignLeft);
    m_importedFile = new QPushButton;
    m_importedFile->setFont(studioFont(StudioTextStyle::caption));
    // Drawn when shown, in the label colour of that moment: it follows light and dark.
    m_importedFile->setIcon(
        studioSymbolIcon(QStringLiteral("music.note"), [this] { return StudioColors::of(this).label; }));
    m_importedFile->setIconSize(QSize(12, 12));
    // Clicking the imported file's name makes that file the chosen music again, without reopening
    // the file panel.
    connect(m_importedFile, &QAbstractButton::clicked, this, [this] { setMusic(MusicChoice::custom); });
    music->addWidget(m_importedFile, 0, Qt::AlignLeft);

    QVBoxLayout* musicVolume = nullptr;
    // The music volume slider and its note form one box, shown only while some music is chosen.
    m_musicVolumeArea = column(&musicVolume, 14);
    m_musicVolume = InspectorParts::settingSlider(
        musicVolume, QStringLiteral("Music volume"),
        volume(m_document, &EditSettings::musicVolume, EditDefaults::musicVolume), 0, 1, InspectorText::percent);
    musicVolume->addWidget(InspectorParts::note(InspectorText::musicLibraryNote()));
    music->addWidget(m_musicVolumeArea);
}

// The name of the music chosen and the button that removes it.
QLayout* AudioTab::makeMusicHeader()
{
    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    m_trackTitle = new StudioLabel(QString(), StudioTextStyle::body);
    m_trackTitle->setTextStyle(StudioTextStyle::body, QFont::Medium);
    names->addWidget(m_trackTitle);
    m_trackDetail = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary);
    names->addWidget(m_trackDetail);
    header->addLayout(names, 1);
    // Remove stores MusicChoice::none, which also hides this button and the volume box at the next
    // refresh.
    m_remove = InspectorParts::button(QStringLiteral("Remove"));
    connect(m_remove, &QAbstractButton::clicked, this, [this] { setMusic(MusicChoice::none); });
    header->addWidget(m_remove, 0, Qt::AlignVCenter);
    return header;
}

// A row for each track of the library, to choose or to hear.
QWidget* AudioTab::makeLibrary()
{
    QVBoxLayout* library = nullptr;
    QWidget* box = column(&library, 10);
    library->setContentsMargins(0, 12, 0, 0);
    // Rows are created in the order of Music::library. refresh() matches m_rows[i] to
    // Music::library[i], so the two lists must stay the same length and order.
    for (const MusicChoice choice : Music::library) {
        const InspectorText::Track track = InspectorText::track(choice);
        // Each row starts neither selected nor playing. The first callback chooses the track, the
        // second auditions it through playback, and refresh() sets both marks afterwards.
        auto* row = new StudioMusicRow(
            track.title, track.detail, false, false, [this, choice] { setMusic(choice); },
            [this, choice] { m_playback.auditionMusic(choice); });
        // The object name is the track's stored value, so each row can be found by it.
        row->setObjectName(QString::fromUtf8(storedValue(choice).data(), int(storedValue(choice).size())));
        m_rows.push_back(row);
        library->addWidget(row);
    }
    return box;
}

std::optional<QUrl> AudioTab::askForAudioFile(QWidget* parent)
{
    QStringList patterns;
    // Each extension becomes a "*.ext" pattern, for example "*.flac", and all of them go under the
    // single Audio filter.
    for (const char* extension : {"m4a", "mp3", "aac", "wav", "aif", "aiff", "caf", "flac", "ogg", "oga", "opus"})
        patterns.append(QStringLiteral("*.") + QLatin1String(extension));
    return QtStudioDialogs(parent).runOpenPanel(
        {QStringLiteral("Import audio"), {{QStringLiteral("Audio"), patterns}}, FilePanelKind::audio});
}

void AudioTab::chooseMusicFile()
{
    // The window is the panel's parent. A cancelled panel gives no URL, and then nothing changes.
    if (const std::optional<QUrl> file = m_chooseFile(window()))
        m_playback.useMusicFile(*file);
}

void AudioTab::setMusic(MusicChoice choice)
{
    // Goes through the same optional-setting binding the controls use, so choosing a track, the
    // custom file or none is stored like any other edit.
    optionalSetting(m_document, &EditSettings::musicChoice, EditDefaults::musicChoice).set(choice);
}

void AudioTab::refresh()
{
    const EditSettings& settings = m_document.settings();
    // Without recorded interaction events there is nothing for the sounds to follow.
    const bool hasTimings = !m_document.interactionEvents().empty();

    m_sourceVolume->refresh();
    m_interaction->refresh();
    m_interaction->setEnabled(hasTimings);
    m_interactionNote->setText(InspectorText::interactionNote(hasTimings));
    // Requires both timings and the effective setting, so a setting left on still hides the
    // details for a recording without events.
    m_interactionDetails->setVisible(hasTimings && settings.effectiveInteractionSounds());
    m_style->update();
    m_styleNote->setText(InspectorText::soundStyleNote(settings.interactionSoundStyle));
    for (StudioSwitch* toggle : m_soundSwitches)
        toggle->refresh();
    m_interactionVolume->refresh();
    m_preparing->setVisible(m_playback.isPreparingInteractionSounds());
    const std::optional<QString>& error = m_playback.interactionSoundError();
    m_failure->setVisible(error.has_value());
    m_failureText->setText(error.value_or(QString()));
    // The red is reapplied on every refresh, taking the palette colour for this widget at that
    // moment.
    QPalette red = m_failureText->palette();
    red.setColor(QPalette::WindowText, StudioColors::of(this).red);
    m_failureText->setPalette(red);

    const std::optional<MusicChoice> choice = settings.musicChoice;
    // An absent choice and an explicit none both count as no music. Either one hides Remove and
    // the music volume.
    const bool hasMusic = choice && *choice != MusicChoice::none;
    // track() receives the optional as it is, so it also provides the title shown when nothing is
    // chosen.
    const InspectorText::Track track = InspectorText::track(choice);
    m_trackTitle->setText(track.title);
    m_trackDetail->setText(track.detail);
    m_remove->setVisible(hasMusic);
    const bool expanded = m_state.musicLibraryExpanded();
    m_disclosure->setSystemImage(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_library->setVisible(expanded);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // An absent choice matches no row, so no row is marked selected. The playing mark follows
        // the track being auditioned, independent of the selection.
        m_rows[i]->setSelected(choice == Music::library[i]);
        m_rows[i]->setPlaying(m_playback.auditioningMusic() == Music::library[i]);
    }
    // The imported file's button depends only on a stored file URL, not on the current choice, so
    // it stays offered after a library track is picked. Its text is left unchanged while the
    // button is hidden.
    m_importedFile->setVisible(settings.musicFileURL.has_value());
    if (settings.musicFileURL) {
        m_importedFile->setText(settings.musicFileURL->fileName());
    }
    // The volume slider is refreshed even while hidden, so it shows the current value when it
    // reappears.
    m_musicVolumeArea->setVisible(hasMusic);
    m_musicVolume->refresh();
}

}  // namespace sablewick
