/*
 * Builds the settings window: a tab picker above a scroll area whose content widget is rebuilt
 * from settingsSections() for the selected tab. makeItem turns each item kind into a control,
 * passing most kinds to the switch, appearance and note builders. The controls read and write
 * AppPreferences or the PreferencesStore directly, and they follow the preferences' change signals
 * to stay current. The tray check's result is cached in m_trayHostPresent: it is read at
 * construction, on every show and whenever a new check is installed. The tray switch and notes are
 * laid out from that cached value, so a change only shows after a rebuild.
 */
#include "app/SablewickSettings.h"

#include "app/StudioShortcutRecorder.h"
#include "components/StudioAccentPicker.h"
#include "components/StudioButton.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioLabel.h"
#include "components/StudioSegments.h"
#include "components/StudioSwitch.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace sablewick {

// A stored value, true or false, is returned as it is; only a key that was never written reads as
// true.
bool showMenuBarIcon(const PreferencesStore& defaults)
{
    return defaults.contains(SablewickSettings::showMenuBarIconKey)
        ? defaults.boolValue(SablewickSettings::showMenuBarIconKey)
        : true;
}

SablewickSettings::SablewickSettings(AppPreferences& preferences, PreferencesStore& defaults, ColorChooser chooseColor,
                                     QWidget* parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_defaults(defaults)
    , m_chooseColor(std::move(chooseColor))
{
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(fixedWidth, fixedHeight);
    // With no chooser given, the Qt colour dialog is used; its invalid result on cancel becomes
    // nullopt, which chooseCustomColor takes as no change.
    if (!m_chooseColor) {
        m_chooseColor = [](const QColor& initial, QWidget* parent) -> std::optional<QColor> {
            const QColor chosen = QColorDialog::getColor(initial, parent, QStringLiteral("Custom color"));
            return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
        };
    }

    m_trayHost = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // Seeded before the first rebuild so the first form already reflects the tray; refreshTrayHost
    // compares later answers against this value.
    m_trayHostPresent = m_trayHost();

    // Closed from the keyboard as other settings windows are. While a shortcut row records, it
    // takes these keys first.
    auto* close = new QShortcut(this);
    close->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The binding reads m_tab and writes through setTab, so a click on a segment takes the same
    // path as a call from outside; rawValue gives each segment its text.
    m_picker = StudioSegments::make<SettingsTab>(
        QStringLiteral("Settings"), {[this] { return m_tab; }, [this](const SettingsTab& tab) { setTab(tab); }},
        {allSettingsTabs.begin(), allSettingsTabs.end()}, [](SettingsTab tab) { return rawValue(tab); }, this);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(24, 20, 24, 12);
    pickerRow->addWidget(m_picker);
    column->addLayout(pickerRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Stretch factor 1 gives the scroll area all the height left below the picker row.
    column->addWidget(m_scroll, 1);
    // Builds the form for the starting tab, which is Appearance by default.
    rebuild();
}

void SablewickSettings::setTab(SettingsTab tab)
{
    // Reselecting the shown tab keeps its form, and any shortcut recording under way, instead of
    // rebuilding.
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Repaints the picker, since setTab can be called from outside it and the picker must show the
    // new selection.
    m_picker->update();
    rebuild();
}

void SablewickSettings::setTrayHostCheck(std::function<bool()> check)
{
    m_trayHost = std::move(check);
    refreshTrayHost();
}

void SablewickSettings::showEvent(QShowEvent* event)
{
    // Asked on every show, so a tray that started or stopped while the window was hidden is
    // reflected before it appears.
    refreshTrayHost();
    QWidget::showEvent(event);
}

void SablewickSettings::refreshTrayHost()
{
    // An empty check counts as no tray. Only a change does anything, and only the General tab
    // rebuilds, because only its items read m_trayHostPresent; other tabs pick up the value at
    // their next rebuild.
    const bool present = m_trayHost && m_trayHost();
    if (present == m_trayHostPresent)
        return;
    m_trayHostPresent = present;
    if (m_tab == SettingsTab::general)
        rebuild();
}

QWidget* SablewickSettings::form() const
{
    // The widget is replaced on each rebuild, so a pointer from here is only good until the tab
    // changes.
    return m_scroll->widget();
}

void SablewickSettings::rebuild()
{
    // The new content is built in full before the old one is removed; it starts without a parent
    // and goes to the scroll area through setWidget.
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(24, 8, 24, 24);
    sections->setSpacing(18);
    for (const SettingsSection& section : settingsSections(m_tab)) {
        // Each section is a widget of its own. As layouts nested in the form's, the sections'
        // heights did not follow their wrapped notes at the form's width, and the accent palette
        // was squeezed below its least height: its lower cards lost their bottom edges.
        auto* sectionWidget = new QWidget(content);
        auto* block = new QVBoxLayout(sectionWidget);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(8);
        // A section with an empty header, such as the closing one on Shortcuts, gets no header
        // label.
        if (!section.header.isEmpty())
            block->addWidget(makeHeader(section, sectionWidget));
        for (const SettingsItem& item : section.items)
            block->addWidget(makeItem(item, sectionWidget));
        sections->addWidget(sectionWidget);
    }
    // Pushes the sections to the top when they are shorter than the viewport.
    sections->addStretch(1);
    // The old form goes with its rows, which end any recording they had started.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
}

QWidget* SablewickSettings::makeHeader(const SettingsSection& section, QWidget* parent)
{
    auto* header = new StudioLabel(section.header, StudioTextStyle::headline, StudioLabelRole::primary, parent);
    // Only sections carrying a second header get a switching title. For example, "Recording ·
    // works in any app" becomes "Recording" while a note is set. Both strings are copied into the
    // lambda, and the header is the connection's context, so the connection ends with the form.
    if (const std::optional<QString> local = section.headerWithoutSystemWideKeys) {
        // Keys that work in no other app are not promised there.
        const auto show = [this, header, everywhere = section.header, local = *local] {
            header->setText(m_preferences.systemWideKeysNote() ? local : everywhere);
        };
        show();
        connect(&m_preferences, &AppPreferences::systemWideKeysNoteChanged, header, show);
    }
    return header;
}

QWidget* SablewickSettings::makeItem(const SettingsItem& item, QWidget* parent)
{
    using K = SettingsItem::Kind;
    // Kinds are grouped by the builder that handles them; the two shortcut kinds are built inline.
    switch (item.kind) {
    case K::menuBarSwitch:
    case K::reduceMotionSwitch:
    case K::reduceTransparencySwitch:
        return makeSwitchItem(item, parent);
    case K::appearanceChoice:
    case K::accentPicker:
    case K::customColor:
    case K::restoreAppearanceButton:
        return makeAppearanceItem(item, parent);
    case K::restoreShortcutsButton: {
        auto* button =
            new StudioButton(item.text, QString(), StudioButtonVariant::secondary, StudioControlSize::regular, parent);
        connect(button, &QAbstractButton::clicked, this, [this] {
            // Empties the override map, then persists it; the two calls go in this order so that
            // the saved state is the cleared one.
            m_preferences.setShortcutOverrides({});
            m_preferences.saveShortcuts();
        });
        return button;
    }
    case K::shortcutRow:
        // Dereferences the action unchecked; settingsSections gives every shortcutRow item an
        // action.
        return new StudioShortcutRecorder(*item.action, m_preferences, parent);
    case K::trayHostNote:
    case K::trayUseNote:
    case K::note:
    case K::systemWideKeysNote:
        return makeNoteItem(item, parent);
    }
    // Reached only for a value outside the enumerators, so the caller always receives a widget.
    return new QWidget(parent);
}

QWidget* SablewickSettings::makeSwitchItem(const SettingsItem& item, QWidget* parent)
{
    using K = SettingsItem::Kind;
    // Captures item and parent by reference; it is used only within this call.
    const auto makeSwitch = [&](std::function<bool()> read, std::function<void(const bool&)> write) {
        return new StudioSwitch(item.text, StudioBinding<bool>{std::move(read), std::move(write)},
                                StudioControlSize::regular, parent);
    };
    switch (item.kind) {
    case K::menuBarSwitch: {
        // Without a tray the icon is nowhere, whatever was chosen: the switch shows it off, and
        // the choice is kept for a desktop that has one.
        auto* toggle = makeSwitch([this] { return m_trayHostPresent && showMenuBarIcon(m_defaults); },
                                  [this](const bool& on) {
                                      m_defaults.setValue(showMenuBarIconKey, on);
                                      emit showMenuBarIconChanged(on);
                                  });
        // Without a tray the switch cannot be flipped, so the stored choice stays as it was.
        toggle->setEnabled(m_trayHostPresent);
        return toggle;
    }
    case K::reduceMotionSwitch: {
        auto* toggle = makeSwitch([this] { return m_preferences.reduceMotion(); },
                                  [this](const bool& on) { m_preferences.setReduceMotion(on); });
        // refresh keeps the switch in step with changes made elsewhere to the same preference.
        connect(&m_preferences, &AppPreferences::reduceMotionChanged, toggle, &StudioSwitch::refresh);
        return toggle;
    }
    case K::reduceTransparencySwitch: {
        auto* toggle = makeSwitch([this] { return m_preferences.reduceTransparency(); },
                                  [this](const bool& on) { m_preferences.setReduceTransparency(on); });
        connect(&m_preferences, &AppPreferences::reduceTransparencyChanged, toggle, &StudioSwitch::refresh);
        return toggle;
    }
    default:
        return new QWidget(parent);
    }
}

QWidget* SablewickSettings::makeAppearanceItem(const SettingsItem& item, QWidget* parent)
{
    using K = SettingsItem::Kind;
    switch (item.kind) {
    case K::appearanceChoice: {
        auto* segments = StudioSegments::make<StudioAppearance>(
            item.text,
            {[this] { return m_preferences.appearance(); },
             [this](const StudioAppearance& a) { m_preferences.setAppearance(a); }},
            {StudioAppearance::system, StudioAppearance::light, StudioAppearance::dark},
            [](StudioAppearance a) { return rawValue(a); }, parent);
        // qOverload selects the argument-free update() so the segments repaint with the new
        // appearance.
        connect(&m_preferences, &AppPreferences::appearanceChanged, segments, qOverload<>(&QWidget::update));
        return segments;
    }
    case K::accentPicker:
        return new StudioAccentPicker(m_preferences, nullptr, parent);
    case K::customColor: {
        auto* row = new QWidget(parent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new StudioLabel(item.text, StudioTextStyle::body, StudioLabelRole::primary, row));
        line->addStretch(1);
        // The well shows the stored accent decoded through colorFromCustomAccent; item.text is
        // given as its title as well.
        auto* well = new StudioColorSwatch(colorFromCustomAccent(m_preferences.customAccent()), item.text, false, row);
        well->setObjectName(QStringLiteral("customColorWell"));
        line->addWidget(well);
        connect(well, &QAbstractButton::clicked, this, &SablewickSettings::chooseCustomColor);
        // The well is the context object, so this connection is dropped when the row is destroyed
        // on rebuild.
        connect(&m_preferences, &AppPreferences::customAccentChanged, well,
                [this, well] { well->setColor(colorFromCustomAccent(m_preferences.customAccent())); });
        return row;
    }
    case K::restoreAppearanceButton: {
        auto* button = new StudioButton(item.text, QString(), StudioButtonVariant::secondary, StudioControlSize::compact,
                                        parent);
        connect(button, &QAbstractButton::clicked, this, [this] { m_preferences.resetAppearance(); });
        return button;
    }
    default:
        return new QWidget(parent);
    }
}

QWidget* SablewickSettings::makeNoteItem(const SettingsItem& item, QWidget* parent)
{
    using K = SettingsItem::Kind;
    if (item.kind == K::systemWideKeysNote) {
        // Starts empty; show() fills it and hides it whenever the preferences hold no note.
        auto* note = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, parent);
        note->setObjectName(QStringLiteral("systemWideKeysNote"));
        note->setWordWrap(true);
        const auto show = [this, note] {
            note->setText(m_preferences.systemWideKeysNote().value_or(QString()));
            note->setVisible(m_preferences.systemWideKeysNote().has_value());
        };
        show();
        connect(&m_preferences, &AppPreferences::systemWideKeysNoteChanged, note, show);
        return note;
    }
    auto* note = new StudioLabel(item.text, StudioTextStyle::caption, StudioLabelRole::secondary, parent);
    note->setWordWrap(true);
    // Either what the icon offers or why there is none: never a tray that is not there.
    if (item.kind == K::trayHostNote) {
        note->setObjectName(QStringLiteral("trayHostNote"));
        // The two tray notes take opposite visibility from the same cached flag, so exactly one of
        // them is shown.
        note->setVisible(!m_trayHostPresent);
    } else if (item.kind == K::trayUseNote) {
        note->setVisible(m_trayHostPresent);
    }
    return note;
}

void SablewickSettings::chooseCustomColor()
{
    // The chooser starts from the current custom accent. A cancel, or a colour with no sRGB form,
    // leaves both preferences untouched. Otherwise the new value is stored first and the accent is
    // then set to custom.
    const std::optional<QColor> chosen = m_chooseColor(colorFromCustomAccent(m_preferences.customAccent()), this);
    if (!chosen)
        return;
    const std::optional<quint32> rgb = customAccentFromColor(*chosen);
    if (!rgb)
        return;
    m_preferences.setCustomAccent(*rgb);
    m_preferences.setAccent(StudioAccent::custom);
}

}  // namespace sablewick
