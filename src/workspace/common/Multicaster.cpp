/*
 * Forwards each notification to the single subscriber of the matching event, if one is set,
 * passing the sender through unchanged. Page and element changes share one event, which gets a
 * null element when a whole page changed.
 */
#include "workspace/common/Multicaster.h"

#include "document/ZereroduDocument.h"

void TMulticaster::NotifyViewChanged(QObject *sender, int spreadIndex) const
{
    if (OnViewChanged)
        OnViewChanged(sender, spreadIndex);
}

void TMulticaster::NotifyElementChanged(QObject *sender, TFBElement *element) const
{
    // A null element gives a null page as well.
    if (OnElementChanged)
        OnElementChanged(sender, element ? element->Page : nullptr, element);
}

void TMulticaster::NotifyPageChanged(QObject *sender, TFBPage *page) const
{
    if (OnElementChanged)
        OnElementChanged(sender, page, nullptr);
}

void TMulticaster::NotifySpreadChanged(QObject *sender, const TFBDocument &document, int spreadIndex) const
{
    // A missing left or right page is skipped, so a spread with one page raises the event once.
    if (TFBPage *left = document.LeftPage(spreadIndex))
        NotifyPageChanged(sender, left);
    if (TFBPage *right = document.RightPage(spreadIndex))
        NotifyPageChanged(sender, right);
}

void TMulticaster::NotifyPageListChanged(QObject *sender) const
{
    if (OnPageListChanged)
        OnPageListChanged(sender);
}

TMulticaster &Multicaster()
{
    static TMulticaster multicaster;
    return multicaster;
}
