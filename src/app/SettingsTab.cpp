/*
 * Maps settings tabs to and from their raw strings and describes each tab's sections as plain
 * data, rebuilt fresh on every call. It also packs custom accent colours into a 0xRRGGBB integer
 * and unpacks them again.
 */
#include "app/SettingsTab.h"

#include <algorithm>
#include <cmath>

namespace sablewick {

QString rawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::appearance:
        return QStringLiteral("Appearance");
    case SettingsTab::shortcuts:
        return QStringLiteral("Shortcuts");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

std::optional<SettingsTab> settingsTabFromRawValue(const QString& raw)
{
    // A linear, case-sensitive search: "Appearance" finds its tab, "appearance" gives nullopt.
    for (SettingsTab tab : allSettingsTabs) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

std::vector<SettingsSection> settingsSections(SettingsTab tab)
{
    using K = SettingsItem::Kind;
    switch (tab) {
    case SettingsTab::general:
        return {{QStringLiteral("System tray"),
                 {{K::menuBarSwitch, QStringLiteral("Show Sablewick in the system tray"), {}},
                  {K::trayHostNote,
                   QStringLiteral("No system tray is running on this desktop, so there is nowhere to show the icon; "
                                  "closing the last window quits Sablewick."),
                   {}},
                  {K::trayUseNote,
                   QStringLiteral("Start or stop recordings and return to the editor from any app. Closing the "
                                  "editor keeps the same session available."),
                   {}}}}};
    case SettingsTab::appearance:
        return {
            {QStringLiteral("Appearance"),
             {{K::appearanceChoice, QStringLiteral("Appearance"), {}},
              {K::note,
               QStringLiteral("System follows your computer\u2019s appearance. Changes apply immediately to "
                              "Sablewick\u2019s windows and controls."),
               {}}}},
            {QStringLiteral("Accent color"),
             {{K::accentPicker, {}, {}}, {K::customColor, QStringLiteral("Custom color"), {}}}},
            {QStringLiteral("Effects"),
             {{K::reduceMotionSwitch, QStringLiteral("Reduce interface motion"), {}},
              {K::reduceTransparencySwitch, QStringLiteral("Reduce transparency"), {}},
              {K::note,
               QStringLiteral("The system\u2019s accessibility settings always take priority. These options affect "
                              "the interface, not the zoom animation in your video."),
               {}},
              {K::restoreAppearanceButton, QStringLiteral("Restore appearance defaults"), {}}}},
        };
    case SettingsTab::shortcuts: {
        // The third field is the shorter header shown where the desktop gives no system-wide keys.
        SettingsSection global{QStringLiteral("Recording · works in any app"),
                               {{K::systemWideKeysNote, {}, {}}},
                               QStringLiteral("Recording")};
        SettingsSection editor{QStringLiteral("Editor · when Sablewick is active"), {}};
        // The first three actions of allStudioShortcutActions go to the recording section and the
        // rest to the editor section. With five actions, indexes 0–2 are recording and 3–4 are
        // editor, so the array's order decides each row's section.
        for (std::size_t i = 0; i < allStudioShortcutActions.size(); ++i) {
            const SettingsItem row{K::shortcutRow, title(allStudioShortcutActions[i]), allStudioShortcutActions[i]};
            (i < 3 ? global : editor).items.push_back(row);
        }
        // An empty header, so this section is drawn without a title.
        SettingsSection closing{
            {},
            {{K::note,
              QStringLiteral("Click a shortcut, then press your combination. Escape cancels. Conflicting and "
                             "reserved combinations are rejected."),
              {}},
             {K::restoreShortcutsButton, QStringLiteral("Restore shortcut defaults"), {}}}};
        return {global, editor, closing};
    }
    }
    return {};
}

std::optional<quint32> customAccentFromColor(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // Other colour specs are converted to RGB; an invalid result gives nullopt instead of a packed
    // value.
    const QColor srgb = color.toRgb();
    if (!srgb.isValid())
        return std::nullopt;
    // std::round takes halves away from zero: 127.5 becomes 128.
    const auto channel = [](float component) {
        // Out-of-range components are clamped first: 1.2 becomes 255 and -0.1 becomes 0.
        return static_cast<quint32>(std::round(std::clamp(component, 0.0f, 1.0f) * 255.0));
    };
    // Red takes bits 16–23, green 8–15 and blue 0–7; alpha is dropped. For example, red 1.0, green
    // 0.5 and blue 0 give 0xFF8000.
    return channel(srgb.redF()) << 16 | channel(srgb.greenF()) << 8 | channel(srgb.blueF());
}

QColor colorFromCustomAccent(quint32 rgb)
{
    // Each byte is masked and divided by 255, and the result is fully opaque; bits above 23 are
    // ignored. For example, 0xFF8000 gives red 1.0, green 128/255 and blue 0.
    return QColor::fromRgbF(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f);
}

}  // namespace sablewick
