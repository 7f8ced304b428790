#pragma once

#include "localization/Localize.h"

#include <QString>

class QWidget;

// The base of every form and dialog whose texts come from the language files. A form is
// translated under its class name as section (so it needs Q_OBJECT), each named child under
// "<objectName>.<property>": "Caption" is the window title of the form itself, the tab text of a
// tab page, the title of a group box or menu, the text of a button, label or action; "Hint" the
// tool tip; "Text" the text of a line edit; "Title" a title. String
// lists are "<name>.Items<N>" (combo box, list widget) and "<name>.Lines<N>" (plain-text edit).
// The form itself is addressed by its object name, which defaults to the class name without "T".
//
// Derive from a Qt widget class and this one, and call InitLocalizerForm() at the end of the
// constructor, once every child exists; the form then retranslates itself after every switch of
// language:
//
//     class TZQDruckDlg : public QDialog, public TLocalizerForm {
//         Q_OBJECT
//     public:
//         TZQDruckDlg(QWidget *parent) : QDialog(parent), TLocalizerForm(this) { ...; InitLocalizerForm(); }
//     };
// Gives a form's child the object name its texts are found under, and returns it.
template <typename Widget> Widget *Named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

class QDialog;
class QDialogButtonBox;
// A dialog's OK and "Abbrechen" buttons under the names their texts are found under ("BtnOK",
// "BtnAbbrechen"). "Abbrechen" rejects the dialog; what OK does is the caller's to connect.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

class TLocalizerForm : public TLocalizable
{
public:
    explicit TLocalizerForm(QWidget *form);
    ~TLocalizerForm() override;
    TLocalizerForm(const TLocalizerForm &) = delete;
    TLocalizerForm &operator=(const TLocalizerForm &) = delete;

    void Retranslate() override;
    // The section of the form's texts: its class name.
    QString SectionName() const;

protected:
    // Registers the form's messages, translates it, then lets it rebuild computed texts.
    void InitLocalizerForm();

    // Registers the form's own messages (RegisterString); nothing by default.
    virtual void RegisterStrings() {}
    // Rebuilds texts that are computed rather than set (list contents, file filters); runs after
    // every translation.
    virtual void AfterTranslate() {}

    void RegisterString(const QString &key);
    void RegisterString(const QString &key, const QString &text);
    QString TranslateString(const QString &key) const;

private:
    friend void TranslateForm(QWidget *form);

    QWidget *m_form;
};

// Replaces the texts of the form and its named children from the current language file; in
// collecting mode collects them instead. A child that is a TLocalizerForm of its own keeps its
// own section and is left to itself.
void TranslateForm(QWidget *form);
