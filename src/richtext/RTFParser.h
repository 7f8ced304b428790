#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <functional>
#include <vector>

// Raised by TRTFParser for input that breaks RTF's syntax (a '}' without an open group, a hex
// escape without two hex digits).
class RTFParseException : public EError
{
public:
    using EError::EError;
};

// A small event-driven RTF tokenizer. It knows only the syntax: groups, control words and
// symbols, hex escapes, a few special characters, Unicode characters and the destinations whose
// groups are dropped. What a control word means is up to the listener, which receives text runs,
// control words and group changes in document order through the three events.
//
// The parser keeps its group stack on the heap and never recurses, so the nesting depth of the
// input is bounded only by memory. Make one parser per Parse() call.
class TRTFParser
{
public:
    using TextEvent = std::function<void(TRTFParser &parser, const QString &text)>;
    using ControlEvent =
        std::function<void(TRTFParser &parser, QByteArrayView name, bool hasParam, int param)>;
    using GroupEvent = std::function<void(TRTFParser &parser)>;

    TRTFParser();

    // Reads the whole input and calls the events. Throws RTFParseException on a syntax error;
    // text after the last event and groups left open are not reported.
    void Parse(QByteArrayView input);

    // The number of open groups.
    int Depth() const { return m_depth; }

    // The Windows code page that hex escapes (\'xx) are read in from now on: 1252 unless the
    // listener names another for the font in force. Double-byte code pages (932, 936, 949, 950)
    // join two escapes into one character. An unknown code page reads as 1252.
    void SetCodePage(int codePage);

    // Every run of plain text (never empty); bytes are read as Windows-1252, hex escapes in the
    // code page set.
    TextEvent OnText;
    // Control words (lower-case name) and symbols (their one character) the parser does not
    // handle itself; param is 0 when hasParam is false.
    ControlEvent OnControl;
    // After every '{' and '}'; Depth() is the depth after the brace.
    GroupEvent OnGroup;

private:
    // What a group saves of the parser's state and gets back when it closes.
    struct GroupState {
        bool hexPending;
        bool skipping;
        int unicodeFallback;
    };

    void openGroup();
    void closeGroup();
    void readControlWord();
    void handleControl(QByteArrayView name, bool hasParam, int param);
    void readHexCharacter(char first);
    void decodeByte(char byte);
    void readBinaryData(bool hasParam, int param);
    void emitCharacter(QChar character);
    void deliverText();
    bool atEnd() const { return m_pos >= m_input.size(); }

    int m_depth = 0;
    bool m_hexPending = false;
    bool m_skipping = false;
    // How many fallback characters follow a \uN (set by \ucN), and how many are still to skip.
    int m_unicodeFallback = 1;
    int m_fallbackToSkip = 0;
    QString m_text;
    std::vector<GroupState> m_groups;
    int m_codePage = 1252;
    QStringDecoder m_decoder; // valid only for a code page other than 1252
    bool m_leadBytePending = false;

    QByteArrayView m_input;
    qsizetype m_pos = 0;
};
