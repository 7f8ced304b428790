// What reading and measuring rich text costs against a bare parse of the same RTF with empty event
// handlers, and what breaking it into lines for a new width costs against reading it, measured
// in the same run on a 10,000-word text formatted the way the text editor writes it. Then what the
// text panel's round trip costs: writing the editor's document as RTF and parsing that against
// the parse alone, and typing one character into a 2,000-word text on a photo spread (editor,
// RTF into the element, the page view repainting the lines that changed) against a full repaint
// of the view. The text's paragraphs are 60 words long; the typing goes on at the end of one
// half-way down the box, where the user sees it (the end of the text lies beyond the box). The
// shadow is held while typing and made again after a pause, outside the measurement.

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "PhotoSpread.h"
#include "platform/Windows1252.h"
#include "richtext/RTFDocument.h"
#include "richtext/RTFDrawer.h"
#include "richtext/RTFParser.h"
#include "TimeRatios.h"
#include "workspace/common/Multicaster.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWords = 10000;

QString tenThousandWords()
{
    static const char *const vocabulary[] = {"Sommer", "am", "Meer", "mit", "der", "ganzen", "Familie",
                                             "gr\\'fc\\'dfe", "Foto-Album", "und", "Strand", "Sonne"};
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                                 "{\\f1\\froman\\fcharset0 Liberation Serif;}}"
                                 "{\\colortbl ;\\red192\\green0\\blue0;}\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs24 ");
    for (int i = 0; i < kWords; ++i) {
        const QString word = QString::fromLatin1(vocabulary[i % 12]);
        if (i % 7 == 3)
            rtf += "\\b " + word + "\\b0 ";
        else if (i % 11 == 5)
            rtf += "\\cf1\\f1 " + word + "\\cf0\\f0 ";
        else
            rtf += word + ' ';
        if (i % 60 == 59)
            rtf += "\\par\r\n";
    }
    return rtf + "\\par\r\n}\r\n";
}

const QString &text()
{
    static const QString shared = tenThousandWords();
    return shared;
}

void bareParse(const QString &rtf)
{
    TRTFParser parser;
    parser.OnText = [](TRTFParser &, const QString &) {};
    parser.OnControl = [](TRTFParser &, QByteArrayView, bool, int) {};
    parser.OnGroup = [](TRTFParser &) {};
    parser.Parse(Windows1252::fromUnicode(rtf));
}

void BareParse(benchmark::State &state)
{
    // The drawer reads the text as Windows-1252 bytes too, so the conversion belongs to both.
    for (auto _ : state)
        bareParse(text());
}

// The text as the editor holds it, and the RTF our writer makes of it.
const QTextDocument &editorDocument()
{
    static QTextDocument *document = [] {
        auto *d = new QTextDocument;
        RTFToDocument(text(), *d);
        return d;
    }();
    return *document;
}

void ParseWritten(benchmark::State &state)
{
    const QString written = DocumentToRTF(editorDocument());
    for (auto _ : state)
        bareParse(written);
}

void WriteAndParse(benchmark::State &state)
{
    for (auto _ : state)
        bareParse(DocumentToRTF(editorDocument()));
}

// A photo spread in the page view with a 2,000-word text, shown in the text panel.
struct TypingScene {
    TFBDocument doc;
    TFBMainView *view = nullptr;
    QWidget tab;
    TSFormDlgRTFText *panel = nullptr;

    TypingScene()
    {
        SetupDocument(doc, 31, 8);
        QTemporaryDir photos; // the album keeps the photos inside once they are in its frames
        fillSpread(doc, 1, photos);
        view = new TFBMainView(&doc);
        auto *textElement = static_cast<TFBTextElement *>(doc.LeftPage(1)->Elementlist.at(0));
        QString words = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs12 ");
        for (int i = 0; i < 2000; ++i) {
            words += i % 9 == 4 ? QStringLiteral("{\\b Sommer} ") : QStringLiteral("Meer ");
            if (i % 60 == 59)
                words += QStringLiteral("\\par ");
        }
        textElement->SetRTF(words + '}');
        textElement->Height = doc.PageHeight * 0.8f;
        panel = new TSFormDlgRTFText(&tab);
        // As the main window does: what the text panel changes repaints the text's area.
        Multicaster().OnElementChanged = [this](QObject *, TFBPage *, TFBElement *element) {
            view->RepaintElement(element);
        };
        showSpread(*view, 1);
        panel->ShowElement(textElement);
        // Typing goes on at the end of a paragraph half-way down the box.
        QTextCursor cursor(panel->Editor()->document()->findBlockByNumber(7));
        cursor.movePosition(QTextCursor::EndOfBlock);
        panel->Editor()->setTextCursor(cursor);
    }
};

TypingScene &scene()
{
    static TypingScene *shared = new TypingScene;
    return *shared;
}

void TypeOneCharacter(benchmark::State &state)
{
    TRichTextEdit &editor = *scene().panel->Editor();
    bool typed = false;
    for (auto _ : state) {
        // A letter and its deletion by turns keep the text the same size.
        if (typed)
            editor.textCursor().deletePreviousChar();
        else
            editor.insertPlainText(QStringLiteral("x"));
        typed = !typed;
        QCoreApplication::processEvents();
    }
}

void FullRepaint(benchmark::State &state)
{
    for (auto _ : state)
        scene().view->viewport()->repaint();
}

void SetRTF(benchmark::State &state)
{
    TRTFDrawer drawer;
    drawer.SetRTF(text()); // the font cache is filled once per program
    for (auto _ : state) {
        // A drawer reads again only what changed in the text it read before; forgetting that
        // text makes each reading a whole one.
        drawer.Clear();
        drawer.SetRTF(text());
    }
}

void LayoutForNewWidth(benchmark::State &state)
{
    TRTFDrawer drawer;
    drawer.SetRTF(text());
    double width = 100;
    for (auto _ : state) {
        width = width == 100 ? 101 : 100;
        drawer.Layout(width);
        benchmark::DoNotOptimize(drawer.Lines().data());
    }
}

BENCHMARK(BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(SetRTF)->Unit(benchmark::kMillisecond);
BENCHMARK(LayoutForNewWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeOneCharacter)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FullRepaint)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitializeRepeatedBenchmarks(argc, argv);
    TTimeRatios ratios;
    benchmark::RunSpecifiedBenchmarks(&ratios);
    ratios.Print("SetRTF against the bare parse", "SetRTF", "BareParse", "goal at most 3 x");
    ratios.Print("Layout for a new width against SetRTF", "LayoutForNewWidth", "SetRTF", "goal at most 0.2 x");
    ratios.Print("Write and parse against the parse alone", "WriteAndParse", "ParseWritten", "goal at most 2 x");
    // The page view's painting shares big areas out among the cores: the CPU time counts them all.
    ratios.Print("Typing one character against a full repaint", "TypeOneCharacter", "FullRepaint",
                 "goal at most 0.1 x, CPU");
    benchmark::Shutdown();
    return 0;
}
