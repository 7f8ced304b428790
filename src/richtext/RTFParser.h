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
//
// A listener that reads a text again after a small change can mark where the parser stood between
// two events and later read on from such a mark instead of from the start.
class TRTFParser
{
    // What a group saves of the parser's state and gets back when it closes.
    struct GroupState {
        bool hexPending;
        bool skipping;
        int unicodeFallback;
        bool operator==(const GroupState &) const = default;
    };

public:
    // Where the parser stood after an event, with all it carries from there on.
    class Mark
    {
    public:
        // The input read up to here; reading on looks at the byte here once more.
        qsizetype Position() const { return m_position; }
        // Whether the parser stood in the same state at both marks, wherever they are: reading
        // equal inputs on from them gives the same events.
        bool SameState(const Mark &other) const;
        // For an input that has as many bytes more before the mark (fewer when negative).
        void Move(qsizetype bytes) { m_position += bytes; }

    private:
        friend class TRTFParser;
        qsizetype m_position = 0;
        int m_depth = 0;
        bool m_skipping = false;
        int m_unicodeFallback = 1;
        int m_codePage = 1252;
        std::vector<GroupState> m_groups;
    };

    using TextEvent = std::function<void(TRTFParser &parser, const QString &text)>;
    using ControlEvent =
        std::function<void(TRTFParser &parser, QByteArrayView name, bool hasParam, int param)>;
    using GroupEvent = std::function<void(TRTFParser &parser)>;

    TRTFParser();

    // Reads the whole input and calls the events. Throws RTFParseException on a syntax error;
    // text after the last event and groups left open are not reported.
    void Parse(QByteArrayView input);
    // Reads an input that is equal, up to and including the byte at the mark, to the one the mark
    // was taken in, from the mark on.
    void Parse(QByteArrayView input, const Mark &from);
    // Ends Parse after the event being handled.
    void Stop() { m_stopped = true; }

    // Whether the parser stands where a mark can be taken: between whole characters (not inside a
    // hex escape, a double-byte character or the fallback of a \uN) with no text kept back. In an
    // event handler only, and never in one of text.
    bool CanMark() const { return !m_hexPending && !m_leadBytePending && m_fallbackToSkip == 0 && m_text.isEmpty(); }
    Mark Here() const;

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
    bool m_stopped = false;
};
