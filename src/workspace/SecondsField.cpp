#include "workspace/SecondsField.h"

#include "components/ControlKeys.h"
#include "components/StudioTextField.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace sablewick {

SecondsField::SecondsField(StudioBinding<double> value, int decimals, int width, const QString& accessibleName,
                           QWidget* parent)
    : QLineEdit(parent)
    , m_value(std::move(value))
    , m_decimals(decimals)
{
    applyStudioTextFieldStyle(this, StudioControlSize::compact);
    setPlaceholderText(QStringLiteral("Seconds"));
    setAccessibleName(accessibleName);
    setFixedWidth(width);
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, &SecondsField::commit);
    // A number has no spaces or letters: those keys, and the window's chords, stay the window's
    // (Space plays, Ctrl+E exports) while the field has the focus.
    giveWindowKeys(this, [](const QString& text) {
        const QLocale locale;
        return std::ranges::all_of(text, [&locale](QChar c) {
            return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-')
                || c == QLatin1Char('+') || locale.decimalPoint().contains(c) || locale.groupSeparator().contains(c)
                || locale.negativeSign().contains(c);
        });
    });
    refresh();
}

void SecondsField::refresh()
{
    if (hasFocus() && isModified())
        return;
    const QString shown = QLocale().toString(m_value.get(), 'f', m_decimals);
    if (shown != text())
        setText(shown);
    setModified(false);
}

void SecondsField::commit()
{
    if (isModified()) {
        const QString typed = text().trimmed();
        bool ok = false;
        double value = QLocale().toDouble(typed, &ok);
        // A point typed in a locale that writes a comma still means what it says.
        if (!ok)
            value = QLocale::c().toDouble(typed, &ok);
        setModified(false);
        if (ok && std::isfinite(value))
            m_value.set(value);
    }
    refresh();
}

}  // namespace sablewick
