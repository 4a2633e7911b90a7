/*
 * A canvas look is a snapshot of the background and frame fields of EditSettings: the constructor
 * copies them out and applyTo writes them back. It is serialised to JSON, with each field's path
 * passed along so that errors name where they occurred. CanvasPresets keeps a named list of looks
 * under one preferences key and loads it at construction. It sets aside stored data it cannot
 * read. On save or remove it builds a new list, stores it, and only then adopts it and emits
 * itemsChanged.
 */
#include "document/CanvasStyle.h"

#include "document/DocumentError.h"
#include "document/DocumentJson.h"
#include "document/DocumentLog.h"
#include "document/JsonFields.h"

#include "platform/system/PreferencesStore.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace sablewick {

using nlohmann::json;
using namespace jsonfields;

// ---- CanvasStyle --------------------------------------------------------------------------------

CanvasStyle::CanvasStyle(const EditSettings& settings)
    : background(settings.background)
    , kind(settings.backgroundKind)
    , color(settings.solidColor)
    , image(settings.backgroundImageURL)
    , artwork(settings.backgroundArtwork)
    , radius(settings.cornerRadius)
    , padding(settings.canvasPadding)
    , shadow(settings.shadowStrength)
    , blur(settings.backgroundBlur)
    , inset(settings.effectiveFrameInset())
    , frameColor(settings.effectiveFrameColor())
    , balancedCorners(settings.effectiveBalancedCorners())
{
}

// The constructor reads the effective inset, frame colour and corner setting, but this writes them
// into the plain fields. A round trip therefore stores the effective values as explicit ones.
void CanvasStyle::applyTo(EditSettings& settings) const
{
    settings.background = background;
    settings.backgroundKind = kind;
    settings.solidColor = color;
    settings.backgroundImageURL = image;
    settings.backgroundArtwork = artwork;
    settings.cornerRadius = radius;
    settings.canvasPadding = padding;
    settings.shadowStrength = shadow;
    settings.backgroundBlur = blur;
    settings.frameInset = inset;
    settings.frameColor = frameColor;
    settings.balancedCorners = balancedCorners;
}

namespace {

json encodeStyle(const CanvasStyle& style, const std::string& path)
{
    // The writer carries the path so that nested fields report full paths such as "style" then
    // "background".
    ObjectWriter out(path);
    out.value("background", DocumentJson::encode(style.background, out.pathOf("background")));
    out.enumeration("kind", style.kind);
    out.color("color", style.color);
    out.optionalUrl("image", style.image);
    out.optionalEnumeration("artwork", style.artwork);
    out.number("radius", style.radius);
    out.number("padding", style.padding);
    out.number("shadow", style.shadow);
    out.number("blur", style.blur);
    out.number("inset", style.inset);
    out.color("frameColor", style.frameColor);
    out.boolean("balancedCorners", style.balancedCorners);
    return out.take();
}

CanvasStyle decodeStyle(const json& object, const std::string& path)
{
    const ObjectReader in(object, path);
    CanvasStyle style;
    // The background is required and decoded with its own nested path.
    style.background = DocumentJson::decodeBackgroundPreset(in.required("background"), in.pathOf("background"));
    style.kind = in.enumeration<BackgroundKind>("kind");
    style.color = in.color("color");
    // Image and artwork may be absent; the remaining fields are read without an optional variant.
    style.image = in.optionalUrl("image");
    style.artwork = in.optionalEnumeration<BackgroundArtwork>("artwork");
    style.radius = in.number("radius");
    style.padding = in.number("padding");
    style.shadow = in.number("shadow");
    style.blur = in.number("blur");
    style.inset = in.number("inset");
    style.frameColor = in.color("frameColor");
    style.balancedCorners = in.boolean("balancedCorners");
    return style;
}

json encodeNamed(const NamedCanvasStyle& preset, const std::string& path)
{
    ObjectWriter out(path);
    out.uuid("id", preset.id);
    out.string("name", preset.name);
    out.value("style", encodeStyle(preset.style, out.pathOf("style")));
    return out.take();
}

NamedCanvasStyle decodeNamed(const json& object, const std::string& path)
{
    const ObjectReader in(object, path);
    NamedCanvasStyle preset;
    preset.id = in.uuid("id");
    preset.name = in.string("name");
    preset.style = decodeStyle(in.required("style"), in.pathOf("style"));
    return preset;
}

}  // namespace

// The root paths "style" and "preset" head every error path these calls produce.
json CanvasStyle::toJson() const { return encodeStyle(*this, "style"); }
CanvasStyle CanvasStyle::fromJson(const json& object) { return decodeStyle(object, "style"); }
json NamedCanvasStyle::toJson() const { return encodeNamed(*this, "preset"); }
NamedCanvasStyle NamedCanvasStyle::fromJson(const json& object) { return decodeNamed(object, "preset"); }

// ---- CanvasPresets ------------------------------------------------------------------------------

CanvasPresets::CanvasPresets(PreferencesStore& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    const QVariant stored = m_defaults.value(QString::fromLatin1(storageKey));
    // With nothing stored the list stays empty and there is nothing to set aside.
    if (!stored.isValid())
        return;
    try {
        // A value that is not bytes is treated like unparsable data and set aside too.
        if (stored.typeId() != QMetaType::QByteArray)
            throw DocumentError(DocumentError::Kind::malformed, "The stored presets are not data.");
        m_items = decode(stored.toByteArray());
    } catch (const DocumentError& e) {
        qCWarning(lcDocument) << "The saved canvas looks cannot be read; they are kept aside:" << e.what();
        // The list stays empty. The raw value is kept until the next successful persist moves it
        // under the backup key.
        m_unreadable = stored;
    }
}

CanvasPresets& CanvasPresets::shared()
{
    // Created on the first call and never destroyed.
    static CanvasPresets* presets = new CanvasPresets(standardPreferences());
    return *presets;
}

QString CanvasPresets::normalizedName(const QString& name)
{
    const QString trimmed = name.trimmed();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype end = 0;
    // Walks at most maximumNameLength grapheme boundaries. With a limit of 3, "abcde" gives
    // boundaries 1, 2 and 3 and is cut to "abc". A letter with a combining mark is one grapheme,
    // so it is never split.
    for (int count = 0; count < maximumNameLength; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        // toNextBoundary returns -1 past the end: the name is shorter than the limit and is kept
        // whole.
        if (next < 0)
            return trimmed;
        end = next;
    }
    return trimmed.left(end);
}

bool CanvasPresets::save(const QString& name, const EditSettings& settings)
{
    const QString kept = normalizedName(name);
    // Empty and whitespace-only names are refused.
    if (kept.isEmpty())
        return false;

    // Works on a copy, so m_items is untouched if storing fails.
    std::vector<NamedCanvasStyle> items = m_items;
    const auto same = std::find_if(items.begin(), items.end(), [&kept](const NamedCanvasStyle& preset) {
        // Case-insensitive: saving "Dark" when "dark" exists replaces that preset's style but
        // keeps its old name and id.
        return preset.name.compare(kept, Qt::CaseInsensitive) == 0;
    });
    if (same != items.end())
        same->style = CanvasStyle(settings);
    else
        items.push_back(NamedCanvasStyle{QUuid::createUuid(), kept, CanvasStyle(settings)});

    // Memory and the store always agree: a list that cannot be stored is not taken either.
    if (!persist(items))
        return false;
    m_items = std::move(items);
    emit itemsChanged();
    return true;
}

void CanvasPresets::remove(const QUuid& id)
{
    std::vector<NamedCanvasStyle> items = m_items;
    std::erase_if(items, [&id](const NamedCanvasStyle& preset) { return preset.id == id; });
    // An unknown id removes nothing, yet the list is still stored, which also moves any unreadable
    // value aside; the signal fires only if something was removed.
    if (!persist(items))
        return;
    const bool changed = items.size() != m_items.size();
    m_items = std::move(items);
    if (changed)
        emit itemsChanged();
}

QByteArray CanvasPresets::encode(const std::vector<NamedCanvasStyle>& items)
{
    json array = json::array();
    for (std::size_t i = 0; i < items.size(); ++i)
        array.push_back(encodeNamed(items[i], element("presets", i)));
    try {
        // The JSON library throws type_error when dumping a string that is not valid UTF-8.
        return QByteArray::fromStdString(array.dump());
    } catch (const json::type_error&) {
        throw DocumentError(DocumentError::Kind::notEncodable, "A preset name is not valid UTF-8.");
    }
}

std::vector<NamedCanvasStyle> CanvasPresets::decode(const QByteArray& data)
{
    json array;
    try {
        array = json::parse(data.begin(), data.end());
    } catch (const json::parse_error& error) {
        throw DocumentError(DocumentError::Kind::malformed,
                            "The stored presets are not valid JSON (at byte " + std::to_string(error.byte) + ").");
    } catch (const json::exception&) {
        throw DocumentError(DocumentError::Kind::malformed, "The stored presets hold a number too large to represent.");
    }
    const json& list = toArray(array, "presets");
    std::vector<NamedCanvasStyle> items;
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        items.push_back(decodeNamed(list[i], element("presets", i)));
    return items;
}

bool CanvasPresets::persist(const std::vector<NamedCanvasStyle>& items)
{
    QByteArray data;
    try {
        data = encode(items);
    } catch (const DocumentError& e) {
        qCWarning(lcDocument) << "The canvas looks cannot be saved:" << e.what();
        // On failure nothing is written and the backup is not touched either.
        return false;
    }
    // Unreadable data goes to the backup key just before the main key is overwritten, so it is
    // never lost.
    keepUnreadableAside();
    m_defaults.setValue(QString::fromLatin1(storageKey), data);
    return true;
}

void CanvasPresets::keepUnreadableAside()
{
    if (!m_unreadable)
        return;
    m_defaults.keepAside(QString::fromLatin1(backupKey), *m_unreadable);
    // Cleared so the backup is written at most once per load and later saves leave it alone.
    m_unreadable.reset();
}

}  // namespace sablewick
