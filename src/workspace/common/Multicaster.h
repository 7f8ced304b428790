#pragma once

#include <functional>

class QObject;
class TFBDocument;
class TFBElement;
class TFBPage;

// Keeps the views on the album in step. A view that changed something raises the matching event
// with itself as sender; the main window subscribes and brings every other view up to date.
// Each event has at most one subscriber; raising an event nobody subscribed to does nothing.
class TMulticaster
{
public:
    using ViewChangedEvent = std::function<void(QObject *sender, int spreadIndex)>;
    using ElementChangedEvent = std::function<void(QObject *sender, TFBPage *page, TFBElement *element)>;
    using PageListChangedEvent = std::function<void(QObject *sender)>;

    ViewChangedEvent OnViewChanged;
    ElementChangedEvent OnElementChanged;
    PageListChangedEvent OnPageListChanged;

    void NotifyViewChanged(QObject *sender, int spreadIndex) const;
    // The element's page goes with it.
    void NotifyElementChanged(QObject *sender, TFBElement *element) const;
    void NotifyPageChanged(QObject *sender, TFBPage *page) const;
    // Once for each page the spread has.
    void NotifySpreadChanged(QObject *sender, const TFBDocument &document, int spreadIndex) const;
    void NotifyPageListChanged(QObject *sender) const;
};

// The program's one notification hub.
TMulticaster &Multicaster();
