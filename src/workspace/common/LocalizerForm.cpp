/*
 * Walks a form's object tree and either writes language-file texts into its named components or,
 * in collecting mode, hands their current texts to the localizer. ComponentText maps the language
 * files' property names onto a Qt property or a tab text, ComponentLines does the same for string
 * lists, and forEachComponent decides which objects belong to the form. TLocalizerForm is
 * registered with the localizer for its lifetime; InitLocalizerForm has to run once the children
 * exist, because only objects present when TranslateForm walks the tree get their texts.
 */
#include "workspace/common/LocalizerForm.h"

#include <functional>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QWidget>

namespace {

// Fallback passed with every TranslateString lookup.
const QString kFormsDefault = QStringLiteral("kein Defaultwert definiert");
// The order matters: collectComponent keeps only the first of these that lands on a given Qt
// target, so Caption wins over Title when both resolve to "title" or "windowTitle".
const char *const kTextProperties[] = {"Caption", "Hint", "Text", "Title"};

// Null unless the widget is really one of the tab widget's pages; the indexOf check keeps out
// other widgets whose grandparent happens to be a tab widget.
QTabWidget *tabWidgetOf(const QWidget *page)
{
    // A tab page sits in the tab widget's internal stack.
    const QWidget *stack = page->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(const_cast<QWidget *>(page)) >= 0 ? tabs : nullptr;
}

// A text of a component as the language files name it, mapped onto the Qt property or call that
// carries it.
class ComponentText
{
public:
    ComponentText(QObject *object, const QString &property) : m_object(object), m_property(property) {}

    // Resolution happens on the first call and is cached in the mutable members, so target, read
    // and write only make sense after exists() returned true, as both callers ensure.
    bool exists() const { return m_tabs || !m_qtProperty.isEmpty() || resolve(); }
    // What carries the text; two of our property names may land on the same one.
    QByteArray target() const { return m_tabs ? QByteArray("tabText") : m_qtProperty; }
    QString read() const
    {
        // A tab page's text lives in its tab widget, found through the page's current index.
        if (m_tabs)
            return m_tabs->tabText(m_tabs->indexOf(static_cast<QWidget *>(m_object)));
        return m_object->property(m_qtProperty.constData()).toString();
    }
    void write(const QString &text) const
    {
        if (m_tabs)
            m_tabs->setTabText(m_tabs->indexOf(static_cast<QWidget *>(m_object)), text);
        else
            m_object->setProperty(m_qtProperty.constData(), text);
    }

private:
    bool has(const char *name) const { return m_object->metaObject()->indexOfProperty(name) >= 0; }

    bool resolve() const
    {
        auto *widget = qobject_cast<QWidget *>(m_object);
        const bool window = widget && widget->isWindow();
        // Buttons, labels and actions take their "Caption" as text, so their "Text" key is refused
        // below and one text is never set through both keys.
        const bool captioned = qobject_cast<QAbstractButton *>(m_object) ||
                               qobject_cast<QLabel *>(m_object) || qobject_cast<QAction *>(m_object);
        if (m_property == QLatin1String("Caption")) {
            // Tab pages are checked first: a page that is also a group box or a window still gets
            // its tab text.
            if (widget && (m_tabs = tabWidgetOf(widget)))
                return true;
            if (has("title"))
                m_qtProperty = "title";
            else if (window)
                m_qtProperty = "windowTitle";
            else if (captioned)
                m_qtProperty = "text";
        } else if (m_property == QLatin1String("Hint")) {
            if (has("toolTip"))
                m_qtProperty = "toolTip";
        } else if (m_property == QLatin1String("Text")) {
            if (has("text") && !captioned)
                m_qtProperty = "text";
        } else if (m_property == QLatin1String("Title")) {
            if (has("title"))
                m_qtProperty = "title";
            else if (window)
                m_qtProperty = "windowTitle";
        }
        // Any other case, such as "Hint" on an object without a toolTip property, has no target
        // and callers skip it.
        return !m_qtProperty.isEmpty();
    }

    QObject *m_object;
    QString m_property;
    mutable QByteArray m_qtProperty;
    mutable QTabWidget *m_tabs = nullptr;
};

// The lines of a component's string list: the items of a combo box or list widget, the lines of
// a plain-text edit.
class ComponentLines
{
public:
    explicit ComponentLines(QObject *object)
        : m_combo(qobject_cast<QComboBox *>(object)), m_list(qobject_cast<QListWidget *>(object)),
          m_edit(qobject_cast<QPlainTextEdit *>(object))
    {
    }

    // Empty for a component without a string list; both callers rely on that to skip it.
    QString property() const
    {
        if (m_combo || m_list)
            return QStringLiteral("Items");
        return m_edit ? QStringLiteral("Lines") : QString();
    }
    QStringList read() const
    {
        QStringList lines;
        if (m_combo) {
            for (int i = 0; i < m_combo->count(); ++i)
                lines.append(m_combo->itemText(i));
        } else if (m_list) {
            for (int i = 0; i < m_list->count(); ++i)
                lines.append(m_list->item(i)->text());
        } else if (m_edit && !m_edit->document()->isEmpty()) {
            // An empty document yields no lines, where split would have given one empty line.
            lines = m_edit->toPlainText().split(QLatin1Char('\n'));
        }
        return lines;
    }
    // Replaces line n, or appends when the list is shorter.
    void write(int n, const QString &text) const
    {
        if (m_combo) {
            n < m_combo->count() ? m_combo->setItemText(n, text) : m_combo->addItem(text);
        } else if (m_list) {
            n < m_list->count() ? m_list->item(n)->setText(text) : m_list->addItem(text);
        } else if (m_edit) {
            // The edit is rebuilt as a whole: read all lines, change one, set the joined text
            // back. Writing keys 0, 1, 2 into an empty edit appends one line each time.
            QStringList lines = read();
            n < lines.size() ? void(lines[n] = text) : lines.append(text);
            m_edit->setPlainText(lines.join(QLatin1Char('\n')));
        }
    }

private:
    QComboBox *m_combo;
    QListWidget *m_list;
    QPlainTextEdit *m_edit;
};

// List keys are read as <name>.Items0, Items1, … up to the first missing number, so a gap ends the
// list; items beyond the last key stay as they were, since write never removes any.
void translateComponent(QObject *component, const QString &section, const TMyMemIniFile &language)
{
    const QString name = component->objectName();
    const ComponentLines lines(component);
    if (!lines.property().isEmpty()) {
        const QString prefix = name + QLatin1Char('.') + lines.property();
        for (int n = 0; language.HasKey(section, prefix + QString::number(n)); ++n)
            lines.write(n, TLocalizer::Unescape(
                               language.ReadString(section, prefix + QString::number(n), QString())));
    }
    // A text is written only when the language file has its key and the component carries that
    // text, so keys that fit no property of the component are ignored.
    for (const char *property : kTextProperties) {
        const QString key = name + QLatin1Char('.') + QLatin1String(property);
        const ComponentText text(component, QLatin1String(property));
        if (language.HasKey(section, key) && text.exists())
            text.write(TLocalizer::Unescape(language.ReadString(section, key, QString())));
    }
}

// The tool tip Qt makes up for an action without one: its text without "&" and "...".
bool isDefaultToolTip(const QObject *component, const QString &toolTip)
{
    // Only actions count here; for any other component no hint is taken as a default.
    const auto *action = qobject_cast<const QAction *>(component);
    if (!action)
        return false;
    QString stripped = action->text();
    // Both the three dots and the single ellipsis character go; an action text "&Open..." gives
    // "Open".
    stripped.remove(QStringLiteral("...")).remove(QStringLiteral("…"));
    for (qsizetype i = 0; i < stripped.size(); ++i) {
        if (stripped[i] == QLatin1Char('&'))
            stripped.remove(i, 1);
    }
    return toolTip == stripped.trimmed();
}

// Collects every current list line and each text under the same keys that translateComponent
// reads.
void collectComponent(QObject *component, const QString &section)
{
    const QString name = component->objectName();
    const ComponentLines lines(component);
    const QStringList content = lines.read();
    // read() is empty for a component without a list, so no key without a property name is made.
    for (int n = 0; n < content.size(); ++n)
        Localizer().Collect(section, name + QLatin1Char('.') + lines.property() + QString::number(n),
                            content[n]);
    // Targets already collected, so Caption and Title resolving to the same Qt property yield one
    // entry.
    QList<QByteArray> collected;
    for (const char *property : kTextProperties) {
        const ComponentText text(component, QLatin1String(property));
        if (!text.exists() || collected.contains(text.target()))
            continue;
        collected.append(text.target());
        const QString value = text.read();
        // Blank texts and an action's generated tool tip are not collected.
        if (value.trimmed().isEmpty() ||
            (qstrcmp(property, "Hint") == 0 && isDefaultToolTip(component, value)))
            continue;
        Localizer().Collect(section, name + QLatin1Char('.') + QLatin1String(property), value);
    }
}

// The form and every named object below it, except nested forms (they have their own section)
// and the insides of other windows the form owns, such as Qt's file dialogs: of those only the
// window itself counts.
void forEachComponent(QObject *object, bool isRoot, const std::function<void(QObject *)> &visit)
{
    // A nested TLocalizerForm is skipped with its whole subtree; only the root may be one.
    if (!isRoot && dynamic_cast<TLocalizerForm *>(object))
        return;
    const QString name = object->objectName();
    // Unnamed objects and Qt's internal "qt_" ones get no key, but their children are still
    // walked.
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
        visit(object);
    const auto *widget = qobject_cast<QWidget *>(object);
    // A window other than the root, such as an owned dialog, is visited itself but not descended
    // into; menus are windows in Qt, yet their actions are still walked.
    if (!isRoot && widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget))
        return;
    for (QObject *child : object->children())
        forEachComponent(child, false, visit);
}

} // namespace

TLocalizerForm::TLocalizerForm(QWidget *form) : m_form(form)
{
    // The destructor undoes this registration.
    Localizer().AddLocalizable(this);
}

TLocalizerForm::~TLocalizerForm()
{
    Localizer().RemoveLocalizable(this);
}

QString TLocalizerForm::SectionName() const
{
    // Needs Q_OBJECT in the form's class; without it this yields the nearest Qt base class name.
    return QString::fromLatin1(m_form->metaObject()->className());
}

void TLocalizerForm::InitLocalizerForm()
{
    // A TAboutDlg without an object name becomes "AboutDlg"; a name set before is kept.
    if (m_form->objectName().isEmpty()) {
        const QString section = SectionName();
        m_form->setObjectName(section.startsWith(QLatin1Char('T')) ? section.mid(1) : section);
    }
    // Strings are registered before translating so that AfterTranslate can already look them up.
    RegisterStrings();
    TranslateForm(m_form);
    AfterTranslate();
}

void TLocalizerForm::Retranslate()
{
    TranslateForm(m_form);
}

void TLocalizerForm::RegisterString(const QString &key)
{
    // The key doubles as its default text.
    Localizer().RegisterDefault(SectionName(), key, key);
}

void TLocalizerForm::RegisterString(const QString &key, const QString &text)
{
    Localizer().RegisterDefault(SectionName(), key, text);
}

QString TLocalizerForm::TranslateString(const QString &key) const
{
    return Localizer().TranslateIn(SectionName(), key, kFormsDefault);
}

// The section is the class name, as SectionName gives; a plain widget that is no TLocalizerForm is
// translated the same way.
void TranslateForm(QWidget *form)
{
    const QString section = QString::fromLatin1(form->metaObject()->className());
    // Collecting only reads texts; AfterTranslate does not run in this mode.
    if (Localizer().CollectingMode()) {
        forEachComponent(form, true, [&](QObject *component) { collectComponent(component, section); });
        return;
    }
    const TMyMemIniFile &language = Localizer().LanguageFile();
    forEachComponent(form, true,
                     [&](QObject *component) { translateComponent(component, section, language); });
    // Cross-cast from the widget to its TLocalizerForm base, found only when the form's class
    // derives from both; the friend declaration lets this call the protected hook.
    if (auto *localizerForm = dynamic_cast<TLocalizerForm *>(form))
        localizerForm->AfterTranslate();
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // The texts set here show until a language file replaces them.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnAbbrechen"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
