/*
 * Converts between floats and text in the user's locale and provides an edit that filters
 * keystrokes and checks its value when it is left. FormatTrimmed and FormatSingle write with '.'
 * and then swap in the locale's separator. ReadSingle and the edit's focus check both parse
 * through readNumber, which accepts only finite numbers without group separators.
 */
#include "workspace/common/FloatEdit.h"

#include "localization/Localize.h"
#include "platform/Error.h"

#include <charconv>
#include <cmath>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace {

QChar decimalSeparator()
{
    return QLocale().decimalPoint().front();
}

// Translated text with %1 for the rejected input; it is registered once, on the first failure,
// before Translate looks it up.
const char *const kNotANumber = "'%1' ist kein gültiger Gleitkommawert";

bool readNumber(const QString &text, double &value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

QString FormatTrimmed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Zeros are stripped only after a point, so 100 keeps its zeros. A value that rounds to
    // negative zero, such as -0.001 with two decimals, prints as -0.00, becomes -0 and then 0.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), decimalSeparator());
}

QString FormatSingle(float value)
{
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same float; it
    // always writes '.', which is replaced afterwards.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer)).replace(QLatin1Char('.'), decimalSeparator());
}

float ReadSingle(const QString &text)
{
    double value = 0;
    if (!readNumber(text, value)) {
        static const bool registered = (RegisterString(QString::fromUtf8(kNotANumber)), true);
        Q_UNUSED(registered);
        throw EError(Translate(QString::fromUtf8(kNotANumber)).arg(text));
    }
    return float(value);
}

TFloatEdit::TFloatEdit(QWidget *parent) : QLineEdit(QStringLiteral("0"), parent)
{
}

void TFloatEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Shortcuts and the keys the dialog answers (Return, Escape) are no typed characters.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool dialogKey =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
    // Keys with no text, such as the arrows and Home, always pass.
    if (!shortcut && !dialogKey && !text.isEmpty()) {
        const QChar c = text.front();
        const bool allowed = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                             c == QLatin1Char('E') || c == QLatin1Char('e') || c == decimalSeparator() ||
                             event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
        if (!allowed) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TFloatEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving for another window or a menu is no leaving of the edit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    double value = 0;
    // An invalid or out-of-range text pulls the focus back through a zero-delay timer, once the
    // focus change is done, and leaves the text for the user to correct.
    if (readNumber(text(), value) && value >= kMin && value <= kMax)
        setText(FormatTrimmed(value, 2));
    else
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}
