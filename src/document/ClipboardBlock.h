#pragma once

#include <QByteArray>
#include <memory>

class TFBElement;
class TFBPage;

// One element as a clipboard block: a self-contained memory data file holding the element in the
// section "Clipboard" (a picture with its file bytes), so that it pastes into another running copy
// of the program. The key "Komplett", written last, tells a whole block from one cut short.
QByteArray ElementClipboardBlock(const TFBElement &element);

// An element read back from a block, made on the page given; isLeftPage tells whether it was
// copied from the left page of its spread.
struct TClipboardElement {
    std::unique_ptr<TFBElement> element;
    bool isLeftPage = true;
};

// Reads a picture frame, text or clip-art element from the block; none for another class. A block
// that is no data file, names no class, is cut short, breaks off inside the element or holds a
// frame without a picture that decodes throws EError with a message for the user.
TClipboardElement ReadClipboardBlock(const QByteArray &block, TFBPage *page);
