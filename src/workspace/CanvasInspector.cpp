/*
 * Builds the canvas inspector's Format, Background and Frame sections over a binding to the whole
 * EditSettings. Every control writes a modified copy of the settings through write(), and
 * refresh() takes one snapshot of the settings and hands it to the refreshFormat,
 * refreshBackground and refreshFrame functions. Tile grids are rebuilt only when the list of
 * choices changes, with selection reapplied on each refresh. Some actions make two writes in
 * sequence, each one based on the settings as the previous write left them. Presets come from
 * CanvasPresets, with a menu rebuilt on every open and a modal naming dialog for saving.
 */
#include "workspace/CanvasInspector.h"

#include "components/StudioButton.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioDialogs.h"
#include "components/StudioElidedLabel.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioSwitch.h"
#include "components/StudioTextField.h"
#include "document/CanvasStyle.h"
#include "workspace/CanvasChoices.h"
#include "workspace/CanvasColorWell.h"
#include "workspace/InspectorSection.h"
#include "workspace/SettingsBinding.h"
#include "workspace/StudioArtworkThumbnail.h"
#include "workspace/StudioBackgroundTile.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

namespace sablewick {

namespace {

// The secondary caption style used for every explanatory note in this inspector, wrapped to the
// panel width.
StudioLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new StudioLabel(text, StudioTextStyle::caption, StudioLabelRole::secondary, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// One side of the custom ratio: a caption over a whole-number field. A typed value is stored
// when the user confirms it or leaves the field; until then the model's value does not replace it.
class CanvasInspector::RatioField final : public QWidget {
public:
    RatioField(const QString& caption, const QString& accessibleName, StudioBinding<std::int64_t> side,
               QWidget* parent)
        : QWidget(parent), m_side(std::move(side))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        column->addWidget(new StudioLabel(caption, StudioTextStyle::caption, StudioLabelRole::secondary, this));
        m_field = new StudioTextField(StudioControlSize::regular, this);
        m_field->setPlaceholderText(caption);
        m_field->setAccessibleName(accessibleName);
        m_field->setObjectName(accessibleName);
        column->addWidget(m_field);
        // Leaving the field or pressing Return both end the edit and commit it.
        connect(m_field, &QLineEdit::editingFinished, this, [this] { commit(); });
        refresh();
    }

    QLineEdit* field() const { return m_field; }

    // While the user has unconfirmed text, the model's value does not overwrite it. Once the text
    // is committed or was never changed, the stored side is shown.
    void refresh()
    {
        if (!m_field->isModified())
            show(m_side.get());
    }

private:
    void commit()
    {
        // Only edited text is parsed, using the widget's locale. Text that does not parse stores
        // nothing.
        if (m_field->isModified())
            if (const auto typed = CanvasChoices::typedRatioSide(m_field->text(), locale()))
                m_side.set(*typed);
        // Text that is no whole number gives way to the stored side.
        show(m_side.get());
    }

    void show(std::int64_t value)
    {
        // The side is formatted with the same locale used for parsing, so a shown value can be
        // typed back as it appears.
        const QString text = locale().toString(qlonglong(value));
        // setText is skipped when the text is unchanged, so the cursor and selection stay put. The
        // modified flag is still cleared, covering text edited back to its stored value.
        if (m_field->text() != text)
            m_field->setText(text);
        m_field->setModified(false);
    }

    StudioBinding<std::int64_t> m_side;
    StudioTextField* m_field;
};

CanvasInspector::CanvasInspector(StudioBinding<EditSettings> settings, CanvasPresets& presets, StudioDialogs* dialogs,
                                 QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_presets(presets)
    , m_ownDialogs(dialogs ? nullptr : std::make_unique<QtStudioDialogs>(this))
    , m_dialogs(dialogs ? dialogs : m_ownDialogs.get())
    , m_chance([generator = std::make_shared<std::mt19937>(std::random_device{}())](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(*generator);
    })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* format = new InspectorSection(QStringLiteral("Format"), this);
    buildFormat(format);
    column->addWidget(format);
    auto* background = new InspectorSection(QStringLiteral("Background"), this);
    buildBackground(background);
    column->addWidget(background);
    auto* frame = new InspectorSection(QStringLiteral("Frame"), this);
    buildFrame(frame);
    column->addWidget(frame);
    // Builders leave texts, visibility and tile grids empty; this first refresh fills them.
    refresh();
}

CanvasInspector::~CanvasInspector() = default;

void CanvasInspector::refresh()
{
    // One copy of the settings, so all three sections refresh from the same state.
    const EditSettings settings = m_settings.get();
    refreshFormat(settings);
    refreshBackground(settings);
    refreshFrame(settings);
}

void CanvasInspector::buildFormat(InspectorSection* section)
{
    auto* presetsRow = new QWidget(section);
    auto* presetsLayout = new QHBoxLayout(presetsRow);
    presetsLayout->setContentsMargins(0, 0, 0, 0);
    m_presetsButton = new StudioButton(QStringLiteral("Presets"), QStringLiteral("slider.horizontal.3"),
                                       StudioButtonVariant::secondary, StudioControlSize::compact, presetsRow);
    m_presetsButton->setObjectName(QStringLiteral("presets"));
    connect(m_presetsButton, &QAbstractButton::clicked, this, [this] {
        // The menu is rebuilt on every click so it lists the presets as they are now. It opens
        // just below the button.
        presetsMenu()->popup(m_presetsButton->mapToGlobal(QPoint(0, m_presetsButton->height())));
    });
    presetsLayout->addWidget(m_presetsButton);
    presetsLayout->addStretch(1);
    section->add(presetsRow);

    auto* aspectRow = new QWidget(section);
    auto* aspectLayout = new QHBoxLayout(aspectRow);
    aspectLayout->setContentsMargins(0, 0, 0, 0);
    aspectLayout->addWidget(new StudioLabel(QStringLiteral("Aspect ratio"), StudioTextStyle::callout,
                                            StudioLabelRole::primary, aspectRow));
    aspectLayout->addStretch(1);
    // The picker offers every AspectRatio case and reads and writes the aspect field through its
    // own binding.
    m_aspect = StudioMenuPicker::make<AspectRatio>(
        QStringLiteral("Aspect ratio"), settingsField(m_settings, &EditSettings::aspect),
        {EnumCases<AspectRatio>::cases.begin(), EnumCases<AspectRatio>::cases.end()}, CanvasChoices::aspectLabel,
        aspectRow);
    aspectLayout->addWidget(m_aspect);
    section->add(aspectRow);

    m_fitNote = section->add(note(CanvasChoices::fitNote, section));

    m_customRatio = section->add(new QWidget(section));
    auto* ratio = new QHBoxLayout(m_customRatio);
    ratio->setContentsMargins(0, 0, 0, 0);
    ratio->setSpacing(10);
    ratio->setAlignment(Qt::AlignBottom);
    // Both sides bind to the stored optional fields with their defaults, so a side never set shows
    // its default.
    m_ratioWidth = new RatioField(
        QStringLiteral("Width"), QStringLiteral("Aspect width"),
        settingsField(m_settings, &EditSettings::customAspectWidth, EditDefaults::customAspectWidth), m_customRatio);
    m_ratioHeight = new RatioField(
        QStringLiteral("Height"), QStringLiteral("Aspect height"),
        settingsField(m_settings, &EditSettings::customAspectHeight, EditDefaults::customAspectHeight), m_customRatio);
    ratio->addWidget(m_ratioWidth, 1, Qt::AlignBottom);
    auto* colon = new StudioLabel(QStringLiteral(":"), StudioTextStyle::body, StudioLabelRole::secondary, m_customRatio);
    ratio->addWidget(colon, 0, Qt::AlignBottom);
    ratio->addWidget(m_ratioHeight, 1, Qt::AlignBottom);
    auto* swap = new StudioIconButton(QStringLiteral("Swap width and height"), QStringLiteral("arrow.left.arrow.right"),
                                      StudioButtonVariant::secondary, StudioControlSize::compact, m_customRatio);
    swap->setToolTip(QStringLiteral("Switch between landscape and portrait"));
    swap->setObjectName(QStringLiteral("swapRatio"));
    // The second write re-reads the settings, so it builds on the first write's result. Effective
    // values stand in for absent sides. For 16:9, the width becomes 9 (9:9), then the height
    // becomes 16, giving 9:16.
    connect(swap, &QAbstractButton::clicked, this, [this] {
        // Two writes, as the user would make them; the history makes them one step.
        const EditSettings before = m_settings.get();
        const std::int64_t w = before.effectiveCustomAspectWidth();
        const std::int64_t h = before.effectiveCustomAspectHeight();
        EditSettings next = before;
        next.customAspectWidth = h;
        write(next);
        next = m_settings.get();
        next.customAspectHeight = w;
        write(next);
    });
    ratio->addWidget(swap, 0, Qt::AlignBottom);

    m_ratioNote = section->add(note(QString(), section));
}

void CanvasInspector::refreshFormat(const EditSettings& settings)
{
    m_aspect->update();
    // The fit note is shown only for the automatic aspect ratio, and the width/height row and its
    // note only for a custom ratio.
    m_fitNote->setVisible(settings.aspect == AspectRatio::auto_);
    const bool custom = settings.aspect == AspectRatio::custom;
    m_customRatio->setVisible(custom);
    m_ratioNote->setVisible(custom);
    m_ratioWidth->refresh();
    m_ratioHeight->refresh();
    // The ratio note is kept current even while hidden, using effective sides so defaults count.
    m_ratioNote->setText(
        CanvasChoices::customRatioNote(settings.effectiveCustomAspectWidth(), settings.effectiveCustomAspectHeight()));
}

void CanvasInspector::buildBackground(InspectorSection* section)
{
    auto* kindRow = new QWidget(section);
    auto* kindLayout = new QHBoxLayout(kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    m_kind = StudioMenuPicker::make<BackgroundKind>(
        QStringLiteral("Background type"), settingsField(m_settings, &EditSettings::backgroundKind),
        {CanvasChoices::backgroundKinds.begin(), CanvasChoices::backgroundKinds.end()}, CanvasChoices::kindLabel,
        kindRow);
    kindLayout->addWidget(m_kind);
    kindLayout->addStretch(1);
    // The shuffle button's visibility and tooltip depend on the background kind; refreshBackground
    // sets both.
    m_shuffle = new StudioIconButton(QStringLiteral("Shuffle background"), QStringLiteral("shuffle"),
                                     StudioButtonVariant::secondary, StudioControlSize::compact, kindRow);
    connect(m_shuffle, &QAbstractButton::clicked, this, &CanvasInspector::shuffle);
    kindLayout->addWidget(m_shuffle);
    section->add(kindRow);

    // Gradients: the current name, the library toggle and the tiles.
    m_gradientHeader = section->add(new QWidget(section));
    auto* header = new QHBoxLayout(m_gradientHeader);
    header->setContentsMargins(0, 0, 0, 0);
    m_gradientName = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_gradientHeader);
    header->addWidget(m_gradientName);
    header->addStretch(1);
    m_gradientToggle = new StudioStyledButton(QString(), StudioButtonVariant::tertiary, StudioControlSize::compact,
                                              StudioButtonLayout::label, m_gradientHeader);
    m_gradientToggle->setObjectName(QStringLiteral("gradientLibrary"));
    // Whether the gradient library is expanded is kept in this inspector only, not in the
    // settings. Toggling it needs a refresh to rebuild the tile list.
    connect(m_gradientToggle, &QAbstractButton::clicked, this, [this] {
        m_expandedLibrary = !m_expandedLibrary;
        refresh();
    });
    header->addWidget(m_gradientToggle);
    // Gradient and artwork grids start empty. Their tiles are made in refreshGradients and
    // refreshArtworks.
    m_gradients = section->add(new AdaptiveGrid(AdaptiveGrid::backgroundTiles, section));

    // Patterns and pictures, the user's own picture, and the blur.
    m_artworks = section->add(new AdaptiveGrid(AdaptiveGrid::backgroundTiles, section));
    m_imageButton = section->add(new StudioButton(CanvasChoices::chooseImageTitle, QStringLiteral("photo.badge.plus"),
                                                  StudioButtonVariant::secondary, StudioControlSize::compact, section));
    m_imageButton->setObjectName(QStringLiteral("chooseImage"));
    connect(m_imageButton, &QAbstractButton::clicked, this, &CanvasInspector::chooseImage);
    m_imageRow = section->add(new QWidget(section));
    auto* imageLayout = new QHBoxLayout(m_imageRow);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->setSpacing(8);
    imageLayout->addWidget(
        new StudioSymbolView(QStringLiteral("checkmark.circle.fill"), 12, StudioLabelRole::secondary, m_imageRow));
    m_imageName = new StudioElidedLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_imageRow);
    imageLayout->addWidget(m_imageName, 1);
    auto* remove = new StudioIconButton(QStringLiteral("Remove custom background"), QStringLiteral("xmark"),
                                        StudioButtonVariant::tertiary, StudioControlSize::compact, m_imageRow);
    // Clears only the user's picture. The background kind stays as it is.
    connect(remove, &QAbstractButton::clicked, this, [this] {
        EditSettings next = m_settings.get();
        next.backgroundImageURL.reset();
        write(next);
    });
    imageLayout->addWidget(remove);
    // The blur is bound directly to backgroundBlur, from 0 to 60, and shown as a whole number with
    // no unit.
    m_blur = section->add(new SettingSlider(QStringLiteral("Blur"), settingsField(m_settings, &EditSettings::backgroundBlur),
                                            0, 60, wholeValueFormat(1, QString()), section));

    // Solid colours.
    m_colors = section->add(new AdaptiveGrid(AdaptiveGrid::colorSwatches, section));
    std::vector<QWidget*> swatches;
    // Swatches are made in the order of CanvasChoices::colors(). refreshBackground pairs cell i
    // with colour i, so the two must stay aligned.
    for (RgbColor value : CanvasChoices::colors()) {
        auto* swatch = new StudioColorSwatch(CanvasChoices::colorOf(value), CanvasChoices::swatchTitle(value), false);
        swatch->setToolTip(CanvasChoices::swatchTitle(value));
        swatch->setAccessibleName(CanvasChoices::swatchTitle(value));
        connect(swatch, &QAbstractButton::clicked, this, [this, value] {
            EditSettings next = m_settings.get();
            next.solidColor = value;
            write(next);
        });
        swatches.push_back(swatch);
    }
    m_colors->setCells(swatches);
    // The colour well writes the same solidColor as the swatches, so picking a custom colour
    // leaves no swatch selected.
    m_customColor = section->add(
        new CanvasColorWell(QStringLiteral("Custom color"), settingsField(m_settings, &EditSettings::solidColor), section));

    m_hiddenNote = section->add(note(CanvasChoices::hiddenNote, section));
}

void CanvasInspector::refreshBackground(const EditSettings& settings)
{
    const BackgroundKind kind = settings.backgroundKind;
    m_kind->update();
    // Every kind except hidden can be shuffled.
    m_shuffle->setVisible(kind != BackgroundKind::hidden);
    m_shuffle->setToolTip(CanvasChoices::shuffleHelp(kind));

    const bool gradient = kind == BackgroundKind::gradient;
    m_gradientHeader->setVisible(gradient);
    m_gradients->setVisible(gradient);
    // A grid hidden by the current kind is not rebuilt, so its tiles stay as last built until the
    // kind returns.
    if (gradient)
        refreshGradients(settings);

    const bool artwork = kind == BackgroundKind::pattern || kind == BackgroundKind::image;
    m_artworks->setVisible(artwork);
    if (artwork)
        refreshArtworks(settings);
    m_blur->setVisible(artwork);
    // The blur is refreshed even while hidden, so it shows the stored value when it reappears.
    m_blur->refresh();

    const bool image = kind == BackgroundKind::image;
    m_imageButton->setVisible(image);
    // The button reads as Replace once a picture is stored, whatever the kind.
    m_imageButton->setText(settings.backgroundImageURL ? CanvasChoices::replaceImageTitle
                                                       : CanvasChoices::chooseImageTitle);
    // The picture's name row appears only for the image kind with a stored URL. The name is
    // updated whenever a URL exists.
    m_imageRow->setVisible(image && settings.backgroundImageURL);
    if (settings.backgroundImageURL)
        m_imageName->setText(settings.backgroundImageURL->fileName());

    const bool solid = kind == BackgroundKind::solid;
    m_colors->setVisible(solid);
    m_customColor->setVisible(solid);
    // A swatch is selected only when its value equals solidColor exactly, so at most one is lit,
    // and none for a custom colour.
    for (std::size_t i = 0; i < m_colors->cells().size(); ++i)
        static_cast<StudioColorSwatch*>(m_colors->cells()[i])->setSelected(CanvasChoices::colors()[i] ==
                                                                            settings.solidColor);
    m_customColor->refresh();

    m_hiddenNote->setVisible(kind == BackgroundKind::hidden);
}

void CanvasInspector::refreshGradients(const EditSettings& settings)
{
    m_gradientName->setText(settings.background.name);
    m_gradientToggle->setText(CanvasChoices::gradientToggleTitle(m_expandedLibrary));
    m_gradientToggle->setAccessibleName(CanvasChoices::gradientToggleAccessibleName(m_expandedLibrary));
    // The visible list depends on the current preset and on whether the library is expanded.
    const std::vector<BackgroundPreset> shown = CanvasChoices::visibleGradients(settings.background, m_expandedLibrary);
    if (shown != m_shownGradients) {
        // Tiles that stay keep their rendered previews; only a changed list is built again.
        std::vector<QWidget*> tiles;
        for (const BackgroundPreset& preset : shown) {
            auto* tile = new StudioBackgroundTile(preset.name, false, new GradientThumbnail(preset));
            tile->setObjectName(preset.id);
            // Each tile captures its preset by value and writes it as the whole background preset
            // when clicked.
            connect(tile, &QAbstractButton::clicked, this, [this, preset] {
                EditSettings next = m_settings.get();
                next.background = preset;
                write(next);
            });
            tiles.push_back(tile);
        }
        m_gradients->setCells(tiles);
        m_shownGradients = shown;
    }
    // After any rebuild, m_shownGradients and the grid's cells have the same length and order, so
    // index i matches on both. A tile is selected when its preset equals the stored one.
    for (std::size_t i = 0; i < m_shownGradients.size(); ++i)
        static_cast<StudioBackgroundTile*>(m_gradients->cells()[i])
            ->setSelected(m_shownGradients[i] == settings.background);
}

void CanvasInspector::refreshArtworks(const EditSettings& settings)
{
    // Which artworks are offered depends on the kind: pattern or image.
    const std::vector<BackgroundArtwork> shown = CanvasChoices::artworks(settings.backgroundKind);
    if (shown != m_shownArtworks) {
        std::vector<QWidget*> tiles;
        for (BackgroundArtwork artwork : shown) {
            auto* tile = new StudioBackgroundTile(Artwork::name(artwork), false, new StudioArtworkThumbnail(artwork));
            // The object name is the artwork's stored value, so each tile can be found by it.
            tile->setObjectName(QString::fromLatin1(storedValue(artwork).data(), int(storedValue(artwork).size())));
            connect(tile, &QAbstractButton::clicked, this, [this, artwork] {
                // Two writes, as the user makes them; the history folds them into one step.
                EditSettings next = m_settings.get();
                next.backgroundArtwork = artwork;
                write(next);
                next = m_settings.get();
                next.backgroundImageURL.reset();
                write(next);
            });
            tiles.push_back(tile);
        }
        m_artworks->setCells(tiles);
        m_shownArtworks = shown;
    }
    // Selection is decided by CanvasChoices::artworkTileSelected, which has the whole settings to
    // judge by.
    for (std::size_t i = 0; i < m_shownArtworks.size(); ++i)
        static_cast<StudioBackgroundTile*>(m_artworks->cells()[i])
            ->setSelected(CanvasChoices::artworkTileSelected(settings, m_shownArtworks[i]));
}

const std::vector<QWidget*>& CanvasInspector::backgroundTiles() const
{
    // Gradient tiles for the gradient kind; for every other kind, the artwork grid's cells as last
    // built.
    return m_settings.get().backgroundKind == BackgroundKind::gradient ? m_gradients->cells() : m_artworks->cells();
}

void CanvasInspector::shuffle()
{
    const EditSettings before = m_settings.get();
    // CanvasChoices::shuffled proposes new settings using m_chance. How much of that proposal is
    // written depends on the kind.
    const EditSettings after = CanvasChoices::shuffled(before, m_chance);
    switch (before.backgroundKind) {
    case BackgroundKind::pattern:
    case BackgroundKind::image: {
        // The artwork, then the user's picture cleared: two writes, one undo step.
        EditSettings next = before;
        // Only the artwork is taken from the proposal. The second write reads the settings again,
        // so the picture is cleared on top of the new artwork.
        next.backgroundArtwork = after.backgroundArtwork;
        write(next);
        next = m_settings.get();
        next.backgroundImageURL.reset();
        write(next);
        break;
    }
    case BackgroundKind::gradient:
    case BackgroundKind::solid:
        // Gradient and solid take the proposal whole, in one write.
        write(after);
        break;
    case BackgroundKind::hidden:
        // A hidden background has nothing to shuffle, and its button is hidden too.
        break;
    }
}

void CanvasInspector::chooseImage()
{
    // The panel offers only the listed image extensions. It returns no URL when cancelled.
    const std::optional<QUrl> chosen = m_dialogs->runOpenPanel(
        {QStringLiteral("Choose Background Image"),
         {{QStringLiteral("Image"), {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.webp"), QStringLiteral("*.bmp"), QStringLiteral("*.gif"),
                                     QStringLiteral("*.tif"), QStringLiteral("*.tiff")}}},
         FilePanelKind::images});
    // A cancelled panel or an empty URL leaves the settings untouched.
    if (!chosen || chosen->isEmpty())
        return;
    EditSettings next = m_settings.get();
    // Stores the picture URL only; the background kind is not changed here.
    next.backgroundImageURL = *chosen;
    write(next);
}

void CanvasInspector::buildFrame(InspectorSection* section)
{
    // Padding runs from 2.5 to 24 and is shown as a percentage.
    m_spacing = section->add(new SettingSlider(QStringLiteral("Canvas spacing"),
                                               settingsField(m_settings, &EditSettings::canvasPadding), 2.5, 24,
                                               wholeValueFormat(1, QStringLiteral("%")), section));
    m_inset = section->add(new SettingSlider(QStringLiteral("Inset"),
                                             settingsField(m_settings, &EditSettings::frameInset, EditDefaults::frameInset),
                                             0, 64, wholeValueFormat(1, QStringLiteral(" px")), section));
    m_insetColor = section->add(new CanvasColorWell(
        QStringLiteral("Inset color"), settingsField(m_settings, &EditSettings::frameColor, EditDefaults::frameColor),
        section));
    m_balance = section->add(new StudioSwitch(
        QStringLiteral("Balance inner corners"),
        settingsField(m_settings, &EditSettings::balancedCorners, EditDefaults::balancedCorners),
        StudioControlSize::regular, section));
    // The stored strength runs from 0 to 0.6 and is shown multiplied by 100, so 0.6 reads as 60%.
    m_shadow = section->add(new SettingSlider(QStringLiteral("Shadow"),
                                              settingsField(m_settings, &EditSettings::shadowStrength), 0, 0.6,
                                              wholeValueFormat(100, QStringLiteral("%")), section));
    m_radius = section->add(new SettingSlider(QStringLiteral("Corner radius"),
                                              settingsField(m_settings, &EditSettings::cornerRadius), 0, 160,
                                              wholeValueFormat(1, QStringLiteral(" px")), section));
}

void CanvasInspector::refreshFrame(const EditSettings& settings)
{
    using Row = CanvasChoices::FrameRow;
    // frameRows decides which optional rows apply to these settings. Spacing, inset colour and
    // balance are shown only when listed.
    const std::vector<Row> rows = CanvasChoices::frameRows(settings);
    const auto shows = [&rows](Row row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    m_spacing->setVisible(shows(Row::spacing));
    m_insetColor->setVisible(shows(Row::insetColor));
    m_balance->setVisible(shows(Row::balance));
    // The inset, shadow and radius sliders keep whatever visibility they have; all four are
    // refreshed to the stored values.
    for (SettingSlider* slider : {m_spacing, m_inset, m_shadow, m_radius})
        slider->refresh();
    m_insetColor->refresh();
    m_balance->refresh();
}

QMenu* CanvasInspector::presetsMenu()
{
    // The menu from the previous click is deleted before a new one is built, so only one exists at
    // a time.
    delete m_presetsMenu;
    m_presetsMenu = new QMenu(this);
    const std::vector<NamedCanvasStyle>& items = m_presets.items();
    // With no presets, a disabled line stands in for the list and the delete submenu is left out.
    if (items.empty())
        m_presetsMenu->addAction(QStringLiteral("No saved presets"))->setEnabled(false);
    for (const NamedCanvasStyle& preset : items) {
        // Each action captures a copy of its style, so later changes to the preset list do not
        // affect an action already built.
        const CanvasStyle style = preset.style;
        connect(m_presetsMenu->addAction(preset.name), &QAction::triggered, this, [this, style] {
            // One write: the whole look at once; the format and everything else stay.
            EditSettings next = m_settings.get();
            style.applyTo(next);
            write(next);
        });
    }
    m_presetsMenu->addSeparator();
    connect(m_presetsMenu->addAction(QString::fromUtf8("Save current style…")), &QAction::triggered, this,
            &CanvasInspector::askPresetName);
    if (!items.empty()) {
        QMenu* remove = m_presetsMenu->addMenu(QStringLiteral("Delete preset"));
        for (const NamedCanvasStyle& preset : items) {
            const QUuid id = preset.id;
            // Deletion goes by id, not name, so presets with the same name are told apart.
            connect(remove->addAction(preset.name), &QAction::triggered, this, [this, id] { m_presets.remove(id); });
        }
    }
    return m_presetsMenu;
}

void CanvasInspector::askPresetName()
{
    // A dialog that has closed may wait a moment for its deletion; only an open one is reused.
    if (m_nameDialog && m_nameDialog->isVisible())
        return;
    // Cleared so the name from a previous dialog cannot be saved by this one.
    m_name.clear();
    auto* dialog = new QDialog(this);
    m_nameDialog = dialog;
    // The dialog deletes itself when closed, whether saved or cancelled.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Save canvas preset"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* title = new StudioLabel(QStringLiteral("Save canvas preset"), StudioTextStyle::headline,
                                  StudioLabelRole::primary, dialog);
    column->addWidget(title);
    auto* message = new StudioLabel(QStringLiteral("Reuse this background and frame in screenshots or videos."),
                                    StudioTextStyle::callout, StudioLabelRole::secondary, dialog);
    message->setWordWrap(true);
    column->addWidget(message);
    auto* field = new StudioTextField(StudioControlSize::regular, dialog);
    field->setPlaceholderText(QStringLiteral("Preset name"));
    field->setAccessibleName(QStringLiteral("Preset name"));
    field->setObjectName(QStringLiteral("presetName"));
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new StudioButton(QStringLiteral("Cancel"), QString(), StudioButtonVariant::secondary,
                                    StudioControlSize::regular, dialog);
    auto* save = new StudioButton(QStringLiteral("Save"), QString(), StudioButtonVariant::primary,
                                  StudioControlSize::regular, dialog);
    save->setObjectName(QStringLiteral("savePreset"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // Save starts disabled and is enabled only while the typed name passes presetNameSavable.
    save->setEnabled(false);
    connect(field, &QLineEdit::textChanged, dialog, [this, save](const QString& text) {
        m_name = text;
        save->setEnabled(CanvasChoices::presetNameSavable(text));
    });
    // The check is repeated here because Return in the field calls commit even while Save is
    // disabled. The preset is saved from the current settings.
    const auto commit = [this, dialog] {
        if (!CanvasChoices::presetNameSavable(m_name))
            return;
        m_presets.save(m_name, m_settings.get());
        dialog->accept();
    };
    // Every connection uses the dialog as its context, so none of them outlives the dialog.
    connect(save, &QAbstractButton::clicked, dialog, commit);
    connect(field, &QLineEdit::returnPressed, dialog, commit);
    connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    // Window-modal and opened without blocking: this function returns at once, and the outcome
    // arrives through the connections above.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    field->setFocus();
}

}  // namespace sablewick
