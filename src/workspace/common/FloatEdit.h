#pragma once

#include <QLineEdit>

// The value with n decimals and the user's decimal separator, trailing zeros and then a trailing
// separator removed: 12.5 gives "12.5", 7 gives "7", 0.004 gives "0".
QString FormatTrimmed(double value, int decimals);
// The shortest text, with the user's decimal separator, that reads back to the same single:
// 12.3f gives "12.3", not "12.3000001907349".
QString FormatSingle(float value);
// The text as a number in the user's notation; raises an EError "'text' ist kein gültiger
// Gleitkommawert" when it is none (an empty text included).
float ReadSingle(const QString &text);

// An edit for a decimal number from 0 to 100. Typed characters other than digits, "+", "-", "E",
// "e" and the user's decimal separator are dropped. Leaving the edit with a text that is no number
// in range sends the focus back, leaving the text as it is; a valid text is rewritten with at most
// two decimals.
class TFloatEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TFloatEdit(QWidget *parent = nullptr);

    static constexpr double kMin = 0;
    static constexpr double kMax = 100;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
