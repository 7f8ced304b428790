/*
 * Lists the events of an iCalendar reading in a tree, one row per event, with a combo box in
 * column 2 choosing holiday, birthday or skip, and reads the choices back as kinds in the
 * reading's order. Row, box index and kind stay in step through kKinds, whose order matches
 * kKindNames. AfterTranslate fills the boxes and keeps each row's choice across a refill.
 * ReadICalendarFileShowingProgress reads the file on a pool thread, shares a progress record with
 * it, and waits in a local event loop while a progress window polls that record.
 */
#include "workspace/dialogs/ICalendarImportDlg.h"

#include "platform/Error.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <variant>

namespace {

// Box index i stands for kKinds[i] and shows kKindNames[i], so both arrays must keep the same
// order and length.
constexpr TSpecialDayKind kKinds[] = {TSpecialDayKind::Holiday, TSpecialDayKind::Birthday, TSpecialDayKind::Skip};
const char *const kKindNames[] = {"Feiertag", "Geburtstag (jedes Jahr)", "Überspringen"};
const char *const kSkippedEvents = "%1 Termine am Ende der Datei wurden ausgelassen: ihre Regeln wiederholen "
                                   "sich zu oft, um sie in vertretbarer Zeit zu lesen.";
const char *const kReading = "Die Kalenderdatei wird gelesen...";
const char *const kCancel = "Abbrechen";

int kindIndex(TSpecialDayKind kind)
{
    // Position of the kind in kKinds, which is also its entry in each kind box; for example
    // Birthday gives 1.
    return int(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds));
}

} // namespace

TICalendarImportDlg::TICalendarImportDlg(QWidget *parent, const TICalendarReading &reading)
    : QDialog(parent), TLocalizerForm(this), m_events(reading.Events), m_skipped(reading.Skipped),
      lblUebersprungen(Named(new QLabel(this), "lblUebersprungen")), cbAlle(Named(new QComboBox(this), "cbAlle")),
      lvTermine(Named(new QTreeWidget(this), "lvTermine"))
{
    setObjectName(QStringLiteral("ICalendarImportDlg"));
    setWindowTitle(QStringLiteral("Termine übernehmen"));
    lvTermine->setRootIsDecorated(false);
    lvTermine->setSelectionMode(QAbstractItemView::NoSelection);
    lvTermine->setMinimumSize(520, 300);
    const QLocale locale;
    // Each box starts empty: fillKindBox gives it items in AfterTranslate, and kindBox finds it
    // again by row.
    for (int row = 0; row < m_events.size(); ++row) {
        const TICalendarEvent &event = m_events[row];
        auto *item = new QTreeWidgetItem(lvTermine, {locale.toString(event.Start, QLocale::ShortFormat), event.Text});
        auto *box = new QComboBox(lvTermine);
        box->setObjectName(QStringLiteral("cbArt%1").arg(row));
        lvTermine->setItemWidget(item, 2, box);
    }
    lblUebersprungen->setWordWrap(true);
    // The note shows only when the reading left events out; AfterTranslate sets its text with the
    // count.
    lblUebersprungen->setVisible(m_skipped > 0);
    auto *lblAlle = Named(new QLabel(QStringLiteral("Für alle:"), this), "lblAlle");
    // Entry 0 of the all-box is the preselection label and changes nothing; entry n sets every row
    // to kKinds[n - 1], so entry 2 makes each event a birthday.
    connect(cbAlle, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            SetKindForAll(kKinds[index - 1]);
    });

    auto *buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *allRow = new QHBoxLayout;
    allRow->addWidget(lblAlle);
    allRow->addWidget(cbAlle, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvTermine, 1);
    layout->addWidget(lblUebersprungen);
    layout->addLayout(allRow);
    layout->addWidget(buttons);
    InitLocalizerForm();
    // The suggested kinds are set last, after InitLocalizerForm, because the boxes get their items
    // only when AfterTranslate fills them.
    for (int row = 0; row < m_events.size(); ++row)
        SetKind(row, m_events[row].Suggested());
}

void TICalendarImportDlg::RegisterStrings()
{
    for (const char *text : {"Datum", "Name", "Übernehmen als", "Vorauswahl", kSkippedEvents})
        RegisterString(QString::fromUtf8(text));
    for (const char *text : kKindNames)
        RegisterString(QString::fromUtf8(text));
}

void TICalendarImportDlg::AfterTranslate()
{
    lvTermine->setHeaderLabels({TranslateString(QStringLiteral("Datum")), TranslateString(QStringLiteral("Name")),
                                TranslateString(QStringLiteral("Übernehmen als"))});
    lblUebersprungen->setText(TranslateString(QString::fromUtf8(kSkippedEvents)).arg(m_skipped));
    // The choices are read before the boxes are refilled and set again afterwards, so a change of
    // language keeps them; while the boxes are still empty, Kinds returns an empty list and
    // nothing is restored.
    const QList<TSpecialDayKind> kinds = Kinds();
    for (int row = 0; row < m_events.size(); ++row) {
        fillKindBox(kindBox(row));
        if (row < kinds.size())
            SetKind(row, kinds[row]);
    }
    cbAlle->clear();
    cbAlle->addItem(TranslateString(QStringLiteral("Vorauswahl")));
    for (const char *text : kKindNames)
        cbAlle->addItem(TranslateString(QString::fromUtf8(text)));
    lvTermine->resizeColumnToContents(0);
    lvTermine->resizeColumnToContents(1);
}

QComboBox *TICalendarImportDlg::kindBox(int row) const
{
    return static_cast<QComboBox *>(lvTermine->itemWidget(lvTermine->topLevelItem(row), 2));
}

void TICalendarImportDlg::fillKindBox(QComboBox *box) const
{
    // Blocks the box's signals so that clearing and refilling it emits no index changes.
    const QSignalBlocker blocker(box);
    box->clear();
    for (const char *text : kKindNames)
        box->addItem(TranslateString(QString::fromUtf8(text)));
}

QList<TSpecialDayKind> TICalendarImportDlg::Kinds() const
{
    QList<TSpecialDayKind> kinds;
    for (int row = 0; row < m_events.size(); ++row) {
        const int index = kindBox(row)->currentIndex();
        // A box without a current item makes the whole result empty rather than a shorter list.
        if (index < 0)
            return {};
        kinds.append(kKinds[index]);
    }
    return kinds;
}

void TICalendarImportDlg::SetKind(int row, TSpecialDayKind kind)
{
    kindBox(row)->setCurrentIndex(kindIndex(kind));
}

void TICalendarImportDlg::SetKindForAll(TSpecialDayKind kind)
{
    for (int row = 0; row < m_events.size(); ++row)
        SetKind(row, kind);
}

std::optional<TICalendarReading> ReadICalendarFileShowingProgress(QWidget *parent, const QString &fileName,
                                                                  const std::set<int> &years)
{
    // The two texts of the progress window are registered once, on the first call, by the
    // initializer of a function-local static.
    static const bool registered = [] {
        for (const char *text : {kReading, kCancel})
            RegisterString(QString::fromUtf8(text));
        return true;
    }();
    Q_UNUSED(registered);
    using TResult = std::variant<TICalendarReading, QString>;
    TICalendarProgress progress;
    // The worker holds progress by reference while it lives on this stack; the function does not
    // return before the future has finished. An EError becomes its message in the variant, so it
    // reaches this thread as a value.
    const QFuture<TResult> reading = QtConcurrent::run([&progress, fileName, years]() -> TResult {
        try {
            return ReadICalendarFile(fileName, years, &progress);
        } catch (const EError &error) {
            return error.message();
        }
    });
    QProgressDialog window(Translate(QString::fromUtf8(kReading)), Translate(QString::fromUtf8(kCancel)), 0, 0, parent);
    window.setWindowModality(Qt::WindowModal);
    // The window appears only if reading takes longer than half a second; with maximum and value
    // both 0 it shows a busy bar until a tick sets a total.
    window.setMinimumDuration(500);
    // Cancel only sets the shared flag for the worker to see; the reading still has to end before
    // this function goes on.
    QObject::connect(&window, &QProgressDialog::canceled, [&progress] { progress.Cancel = true; });
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        window.setMaximum(progress.Total);
        window.setValue(progress.Done);
    });
    ticks.start(50);
    QEventLoop loop;
    QFutureWatcher<TResult> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(reading);
    // The local loop keeps the interface running until the watcher reports the end; it is entered
    // only if the future is not already done.
    if (!reading.isFinished())
        loop.exec();
    window.reset();
    const TResult result = reading.result();
    if (const QString *message = std::get_if<QString>(&result)) {
        QMessageBox::critical(parent, QString(), *message);
        return std::nullopt;
    }
    const TICalendarReading &read = std::get<TICalendarReading>(result);
    // A cancelled reading yields no result, as an error does, but without a message.
    if (read.Cancelled)
        return std::nullopt;
    return read;
}
