#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <vector>

class TFBDocument;

// One step of the new-document wizard: a choice in the list, the heading shown while its own
// choices are listed, and either those choices or the album it builds. A step with choices also
// names the album its preselected choice builds, so that its picture can show it.
class TWizzardStep
{
public:
    explicit TWizzardStep(TWizzardStep *parent = nullptr) : Parent(parent) {}
    TWizzardStep(const TWizzardStep &) = delete;
    TWizzardStep &operator=(const TWizzardStep &) = delete;

    TWizzardStep *AddChild();
    // Makes the choices that are made on first use (a calendar's years and months).
    void EnsureChildren();
    bool HasChildren() const { return !Children.empty() || bool(MakeChildren); }
    int ChildCount() const { return int(Children.size()); }
    TWizzardStep *Child(int index) const { return Children.at(size_t(index)).get(); }
    int IndexOf(const TWizzardStep *child) const;

    TWizzardStep *Parent;
    std::vector<std::unique_ptr<TWizzardStep>> Children;
    std::function<void(TWizzardStep &)> MakeChildren; // empty once they are made
    QString Caption;
    QString Heading;
    int Preselected = 0; // the choice selected when the choices are shown
    int Action = 0;      // the document type code the step builds
    int Year = 0;        // calendars: the year and month they start with
    int FirstMonth = 1;
};

using TWizzardTranslate = std::function<QString(const QString &)>;

// The German texts of the wizard's tree and previews, for the wizard's section of the language files.
inline constexpr const char *kWizzardTexts[] = {
    "OK", "Weiter", "Wählen Sie Ihr Format", "Wählen Sie Ihr Grundlayout", "Wählen Sie Ihre Ausführung",
    "Standard", "Fullsize", "Tradition", "Horizon", "Verticon", "Border", "Randlos", "Kalender",
    "Wählen Sie die Gestaltung", "Wählen Sie das Jahr", "Wählen Sie den ersten Monat", "A4 hoch, Bild unten",
    "A4 hoch, Bild oben", "A4 hoch, großes Bild", "A4 hoch, Tage am Rand", "A5 quer, Bild links",
    "A5 quer, sieben Bilder", "A5 quer, Bild oben", "Fotobuch 16 × 21", "Fotobuch 21 × 21", "Mit Rand",
    "Kleine Fotobücher", "Fotobuch 16 × 10", "Fotobuch 10 × 15", "Fotobuch 15 × 11", "Fotobuch 15 × 11 schmal",
    "Taschenbuch randlos", "Taschenbuch mit Rand", "Einzelbilder", "10 × 15", "13 × 18", "Zwei 10 × 15 auf A4",
    "Vier 9 × 13 auf A4", "A4-Seiten und Etiketten", "DIN A4 mit Rand", "DIN A4 randlos", "Flaschenetiketten",
    "12 Monate ab %1", "%1 Seiten", "%1 × %2 cm", "randlos gedruckt"};

// The wizard's tree: the formats, each leading to its layouts or variants, calendars on to the year
// (calendarYear preselected, any of 1900 to 2100) and the first month. tr translates the texts of
// the wizard's section.
std::unique_ptr<TWizzardStep> BuildWizzardTree(const TWizzardTranslate &tr, int calendarYear);

// Builds the step's album into the document: its document type with the type's page count, a
// calendar from the step's year and month. Books of DazivEvud A5 are named after their layout.
// False for a step that names no document type, which leaves the document alone.
bool RunWizzardAction(TFBDocument &document, const TWizzardStep &step, const TWizzardTranslate &tr);
