#pragma once

#include <functional>
#include <memory>
#include <QString>
#include <vector>

class TFBDocument;

// One step of the new-document wizard: a choice in the list, the heading shown while its own
// choices are listed, and either those choices or the action that builds the document.
class TWizzardStep
{
public:
    explicit TWizzardStep(TWizzardStep *parent = nullptr) : Parent(parent) {}
    TWizzardStep(const TWizzardStep &) = delete;
    TWizzardStep &operator=(const TWizzardStep &) = delete;

    TWizzardStep *AddChild();
    int ChildCount() const { return int(Children.size()); }
    TWizzardStep *Child(int index) const { return Children.at(size_t(index)).get(); }
    int IndexOf(const TWizzardStep *child) const;

    TWizzardStep *Parent;
    std::vector<std::unique_ptr<TWizzardStep>> Children;
    QString Caption;
    QString Heading;
    int Action = 0; // 0 for a step with children, else the document to build
    QString Picture; // a wizard picture; empty for the start picture
    QString Overlay;
    QString Parameter;
};

using TWizzardTranslate = std::function<QString(const QString &)>;

// The wizard's tree of formats and basic layouts; tr translates the texts of the wizard's section.
std::unique_ptr<TWizzardStep> BuildWizzardTree(const TWizzardTranslate &tr);

// Builds the document of the action with 24 pages and names it. False for an unknown action,
// which leaves the document alone.
bool RunWizzardAction(TFBDocument &document, int action, const TWizzardTranslate &tr);
