/*
 * Builds the Markup inspector page. It has controls for the colour and stroke of new marks, an
 * add-at-centre button, and a section for the selected mark that is torn down and rebuilt whenever
 * the selected mark or its kind changes. Window state flows through the MarkupPanelHost bindings,
 * and mark state through MarkupPresenter::write on the model. The page itself holds only widgets,
 * the shown mark's id and pointers into the section. Model changes arrive through
 * annotationsChanged and refresh only the selected section; the window calls refresh() for its own
 * state, which ends with the same section refresh.
 */
#include "screenshoteditor/MarkupPanel.h"

#include "components/StudioButton.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioLabel.h"
#include "components/StudioSlider.h"
#include "components/StudioTextField.h"
#include "screenshoteditor/ColorWell.h"
#include "screenshoteditor/MarkupPresenter.h"
#include "screenshots/ScreenshotModel.h"
#include "workspace/CanvasChoices.h"
#include "workspace/InspectorSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sablewick {

namespace {

// Secondary caption text that wraps, used for the explanatory line under the stroke slider.
StudioLabel* caption(const QString& text)
{
    auto* label = new StudioLabel(text, StudioTextStyle::caption, StudioLabelRole::secondary);
    label->setWordWrap(true);
    return label;
}

}  // namespace

MarkupPanel::MarkupPanel(ScreenshotModel& model, MarkupPanelHost host, QWidget* parent)
    : QWidget(parent), m_model(model), m_host(std::move(host))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* section = new InspectorSection(QStringLiteral("Markup"));
    layout->addWidget(section);
    // Picking a colour in the well writes the host's colour for new marks and refreshes the page
    // so the matching swatch, if any, shows as selected.
    StudioBinding<RgbColor> color{m_host.color.get, [this](const RgbColor& value) {
                                      m_host.color.set(value);
                                      refresh();
                                  }};
    m_colorWell = section->add(new ColorWell(QStringLiteral("Color"), color));

    auto* swatchRow = new QWidget;
    auto* swatchLayout = new QHBoxLayout(swatchRow);
    swatchLayout->setContentsMargins(0, 0, 0, 0);
    // m_swatches is filled in the order of MarkupPresenter::swatches; refresh() relies on that
    // order to pair each button with its colour by index.
    for (const RgbColor value : MarkupPresenter::swatches) {
        auto* swatch = new StudioColorSwatch(CanvasChoices::colorOf(value), MarkupPresenter::swatchTitle(value), false);
        swatch->setAccessibleName(MarkupPresenter::swatchTitle(value));
        swatch->setToolTip(MarkupPresenter::swatchTitle(value));
        // The colour is captured by value, so each swatch sets exactly its own colour.
        connect(swatch, &StudioColorSwatch::clicked, this, [this, value] {
            m_host.color.set(value);
            refresh();
        });
        swatchLayout->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    swatchLayout->addStretch(1);
    section->add(swatchRow);

    // Text and visibility are left to refresh(), since both depend on the current tool.
    m_addButton = section->add(new StudioButton(QString(), QString(), StudioButtonVariant::secondary,
                                                StudioControlSize::regular));
    connect(m_addButton, &StudioButton::clicked, this, &MarkupPanel::addCentered);

    auto* strokeRow = new QWidget;
    auto* strokeLayout = new QHBoxLayout(strokeRow);
    strokeLayout->setContentsMargins(0, 0, 0, 0);
    strokeLayout->addWidget(new StudioLabel(QStringLiteral("Stroke"), StudioTextStyle::body));
    strokeLayout->addStretch(1);
    m_strokeValue = new StudioLabel(QString(), StudioTextStyle::body, StudioLabelRole::secondary);
    strokeLayout->addWidget(m_strokeValue);
    section->add(strokeRow);
    // Dragging the stroke updates only its readout; nothing else on the page depends on the
    // weight.
    StudioBinding<double> weight{m_host.weight.get, [this](const double& value) {
                                     m_host.weight.set(value);
                                     m_strokeValue->setText(MarkupPresenter::strokeText(m_host.weight.get()));
                                 }};
    // The slider moves in whole steps of 1.0 between MarkupPresenter's minimum and maximum
    // weights.
    m_strokeSlider = section->add(
        new StudioSlider(weight, MarkupPresenter::minimumWeight, MarkupPresenter::maximumWeight, 1.0));
    m_strokeSlider->setAccessibleName(QStringLiteral("Annotation stroke"));
    section->add(caption(
        QStringLiteral("Pixelate changes the exported pixels. Highlights and shapes stay editable in saved projects.")));

    layout->addStretch(1);

    // Any change to the model's marks refreshes the selected section; the rest of the page shows
    // window state and waits for refresh().
    connect(&m_model, &ScreenshotModel::annotationsChanged, this, &MarkupPanel::refreshSelectedSection);
    refresh();
}

void MarkupPanel::refresh()
{
    const RgbColor color = m_host.color.get();
    m_colorWell->refresh();
    // A swatch is selected only when its colour equals the current one exactly; a custom colour
    // from the well selects none.
    for (std::size_t i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setSelected(MarkupPresenter::swatches[i] == color);
    // Tools with no centred mark get no title, and the button is hidden for them.
    const std::optional<QString> add = MarkupPresenter::addAtCenterTitle(m_host.tool());
    m_addButton->setVisible(add.has_value());
    if (add)
        m_addButton->setText(*add);
    m_strokeValue->setText(MarkupPresenter::strokeText(m_host.weight.get()));
    m_strokeSlider->refresh();
    refreshSelectedSection();
}

void MarkupPanel::addCentered()
{
    const ScreenshotTool tool = m_host.tool();
    // A text mark needs its words first, so the text tool hands the centred anchor to the window's
    // prompt and adds nothing here.
    if (tool == ScreenshotTool::text) {
        m_host.promptForText(MarkupPresenter::centeredTextAnchor);
        return;
    }
    // Repeats the hidden button's rule for direct callers: a tool with no centred mark adds
    // nothing.
    if (!MarkupPresenter::addAtCenterTitle(tool))
        return;
    const QUuid id = MarkupPresenter::addCentered(m_model, tool, m_host.color.get(), m_host.weight.get());
    // Selecting the new id means the section refresh below finds a different mark and rebuilds the
    // section for it.
    m_host.selected.set(id);
    refreshSelectedSection();
}

void MarkupPanel::refreshSelectedSection()
{
    const std::optional<QUuid> selected = m_host.selected.get();
    const ScreenshotAnnotation* shown =
        selected ? MarkupPresenter::find(m_model.annotations(), *selected) : nullptr;
    // The section is reused only if it still exists, shows the same mark, has a text field exactly
    // when the mark is text, and carries the title for the mark's tool; any mismatch rebuilds it,
    // and a selection with no matching mark rebuilds to no section at all.
    const bool sameKind = shown && m_selectedSection && m_shownId == shown->id &&
                          (m_textField != nullptr) == (shown->tool == ScreenshotTool::text) &&
                          m_selectedSection->accessibleName() == MarkupPresenter::selectedTitle(shown->tool);
    if (!sameKind) {
        rebuildSelectedSection();
        return;
    }
    // The text field writes every keystroke, so it differs from the mark only after an undo or a
    // redo; it shows the mark's text then, focused or not, keeping the caret where it was.
    if (m_textField && m_textField->text() != shown->text) {
        // The caret is clamped to the new length: at position 10 with an undone text of 4
        // characters it lands at 4, the end.
        const int caret = m_textField->cursorPosition();
        m_textField->setText(shown->text);
        m_textField->setCursorPosition(std::min(caret, int(shown->text.size())));
    }
    // The colour well rereads the mark's colour through its binding.
    m_selectedColor->refresh();
    // A position field shows where the mark is unless the user has typed into it since: a half-typed
    // number stays, while a focused field left alone follows an undo (and so cannot later put back
    // the value that was undone).
    for (const bool horizontal : {true, false}) {
        QLineEdit* field = positionField(horizontal);
        if (!field->isModified())
            showPosition(field, shown, horizontal);
    }
}

void MarkupPanel::showPosition(QLineEdit* field, const ScreenshotAnnotation* shown, bool horizontal)
{
    const QString text = MarkupPresenter::percentText(MarkupPresenter::positionPercent(shown, horizontal));
    // Setting only a differing text keeps the caret of a focused field that already shows the
    // value; QLineEdit::setText clears the modified flag itself, so the explicit reset matters
    // when the text was already equal.
    if (field->text() != text)
        field->setText(text);
    field->setModified(false);
}

void MarkupPanel::rebuildSelectedSection()
{
    // Deleting the section deletes the fields and buttons inside it, so every pointer into it is
    // cleared before use; deleting a null section does nothing.
    delete m_selectedSection;
    m_textField = nullptr;
    m_selectedColor = nullptr;
    m_horizontal = m_vertical = nullptr;
    m_deleteButton = nullptr;
    // A null id marks that no section is shown, so the next refresh rebuilds for any selection.
    m_shownId = QUuid();

    const std::optional<QUuid> selected = m_host.selected.get();
    const ScreenshotAnnotation* annotation =
        selected ? MarkupPresenter::find(m_model.annotations(), *selected) : nullptr;
    if (!annotation)
        return;
    const QUuid id = annotation->id;
    m_shownId = id;
    auto* section = new InspectorSection(MarkupPresenter::selectedTitle(annotation->tool));
    m_selectedSection = section;

    if (annotation->tool == ScreenshotTool::text) {
        m_textField = section->add(new StudioTextField(StudioControlSize::regular));
        m_textField->setPlaceholderText(QStringLiteral("Text"));
        m_textField->setAccessibleName(QStringLiteral("Text"));
        m_textField->setText(annotation->text);
        // textEdited fires only for the user's typing, not for setText, so showing an undone text
        // writes nothing back.
        connect(m_textField, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            MarkupPresenter::write(m_model, id, [&](ScreenshotAnnotation& a) { a.text = text; });
        });
    }

    // The getter looks the mark up by id on every call and falls back to the colour it had when
    // the section was built, should the mark go before the section does.
    const RgbColor fallbackColor = annotation->color;
    StudioBinding<RgbColor> color{
        [this, id, fallbackColor] {
            const ScreenshotAnnotation* a = MarkupPresenter::find(m_model.annotations(), id);
            return a ? a->color : fallbackColor;
        },
        [this, id](const RgbColor& value) {
            MarkupPresenter::write(m_model, id, [&](ScreenshotAnnotation& a) { a.color = value; });
        }};
    m_selectedColor = section->add(new ColorWell(QStringLiteral("Color"), color));

    auto* positionRow = new QWidget;
    auto* positionLayout = new QHBoxLayout(positionRow);
    positionLayout->setContentsMargins(0, 0, 0, 0);
    positionLayout->addWidget(new StudioLabel(QStringLiteral("Position"), StudioTextStyle::caption));
    for (const bool horizontal : {true, false}) {
        auto* field = new StudioTextField(StudioControlSize::regular);
        field->setPlaceholderText(horizontal ? QStringLiteral("Horizontal %") : QStringLiteral("Vertical %"));
        field->setAccessibleName(horizontal ? QStringLiteral("Annotation horizontal position percent")
                                            : QStringLiteral("Annotation vertical position percent"));
        field->setText(MarkupPresenter::percentText(MarkupPresenter::positionPercent(annotation, horizontal)));
        // A position is committed when editing finishes, not on each keystroke, so a half-typed
        // number is never applied.
        connect(field, &QLineEdit::editingFinished, this, [this, horizontal] { commitPosition(horizontal); });
        positionLayout->addWidget(field, 1);
        (horizontal ? m_horizontal : m_vertical) = field;
    }
    section->add(positionRow);

    m_deleteButton = section->add(new StudioButton(QStringLiteral("Delete annotation"), QStringLiteral("trash"),
                                                   StudioButtonVariant::secondary, StudioControlSize::regular));
    // Deletion goes through the window, which owns the selection.
    connect(m_deleteButton, &StudioButton::clicked, this, [this] { m_host.deleteSelection(); });

    // Below the first section, above the stretch.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, section);
}

void MarkupPanel::commitPosition(bool horizontal)
{
    QLineEdit* field = positionField(horizontal);
    // No fields exist while no section is shown.
    if (!field)
        return;
    // committedPosition returns nothing for text that is no number, and then nothing is written;
    // otherwise the write replaces the whole mark with the moved copy it returns.
    const QUuid id = m_shownId;
    // Only what the user typed is written: leaving a field that shows the model's value (after an
    // undo, say) changes nothing.
    if (const ScreenshotAnnotation* shown = MarkupPresenter::find(m_model.annotations(), id); shown && field->isModified())
        if (const auto moved = MarkupPresenter::committedPosition(*shown, horizontal, field->text()))
            MarkupPresenter::write(m_model, id, [&](ScreenshotAnnotation& a) { a = *moved; });
    // Shows where the mark came to rest (held inside the picture), or its old place after text
    // that is no number.
    showPosition(field, MarkupPresenter::find(m_model.annotations(), id), horizontal);
}

}  // namespace sablewick
