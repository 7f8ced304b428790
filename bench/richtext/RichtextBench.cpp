// What reading and measuring rich text costs against a bare parse of the same RTF with empty event
// handlers, and what breaking it into lines for a new width costs against reading it, measured
// in the same run on a 10,000-word text formatted the way the text editor writes it.

#include "platform/Windows1252.h"
#include "richtext/RTFDrawer.h"
#include "richtext/RTFParser.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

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

void BareParse(benchmark::State &state)
{
    // The drawer reads the text as Windows-1252 bytes too, so the conversion belongs to both.
    for (auto _ : state) {
        TRTFParser parser;
        parser.OnText = [](TRTFParser &, const QString &) {};
        parser.OnControl = [](TRTFParser &, QByteArrayView, bool, int) {};
        parser.OnGroup = [](TRTFParser &) {};
        parser.Parse(Windows1252::fromUnicode(text()));
    }
}

void SetRTF(benchmark::State &state)
{
    TRTFDrawer drawer;
    drawer.SetRTF(text()); // the font cache is filled once per program
    for (auto _ : state)
        drawer.SetRTF(text());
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

BENCHMARK(BareParse)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(SetRTF)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(LayoutForNewWidth)->Unit(benchmark::kMillisecond)->Repetitions(7);

// Keeps the shortest processor time of each benchmark's repetitions for the ratios: all three
// run on one thread, and on a busy machine the shortest time is the one least disturbed.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            auto [entry, added] = milliseconds.try_emplace(run.run_name.function_name, run.GetAdjustedCPUTime());
            entry->second = std::min(entry->second, run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double parse = reporter.milliseconds["BareParse"];
    const double setRtf = reporter.milliseconds["SetRTF"];
    const double layout = reporter.milliseconds["LayoutForNewWidth"];
    std::printf("SetRTF  %6.2f x the bare parse (goal at most 3 x)\n", setRtf / parse);
    std::printf("Layout  %6.3f x SetRTF         (goal at most 0.2 x)\n", layout / setRtf);
    benchmark::Shutdown();
    return 0;
}
