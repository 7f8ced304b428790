/*
 * Builds the picture filter dialogs and computes their previews and final results. The constructor
 * lays out a before pane and an after pane, one label-and-slider row per TRow, the buttons and a
 * progress bar. Each slider change raises a shared request counter and queues a job on a
 * one-thread pool. The job holds a copy of the preview source and a filter with the slider values
 * frozen at that moment. It checks the counter before starting and at each progress call, and
 * sends a finished picture back to the window thread, where showPreview shows it only if no newer
 * request has come. SetBitmap must be called before previews or Apply do any filtering; Apply and
 * the destructor raise the counter so a running job stops at its next progress call.
 */
#include "workspace/filterdialogs/FilterDialogs.h"

#include "filters/PictureEdits.h"
#include "platform/Error.h"
#include "workspace/common/Cursors.h"
#include "workspace/filterdialogs/FilterPic.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The fixed size of each preview pane. The preview source is the picture fitted into this box, so
// a worker filters at most 300 × 225 pixels.
constexpr QSize kPreviewSize(300, 225);
constexpr QSize kSliderSize(510, 30);
constexpr int kChangeDelay = 40;

// Thrown inside a preview computation that a newer request has overtaken.
struct TPreviewOvertaken {
};

TFilterPic *makePreview(QWidget *parent, const char *name)
{
    auto *preview = new TFilterPic(parent);
    preview->setObjectName(QString::fromLatin1(name));
    preview->setFixedSize(kPreviewSize);
    return preview;
}

// Lowers the calling thread's share of the processor below the window's, once per thread. On a
// busy machine a preview worker of equal weight, woken by a slider step, takes the processor from
// the window in the middle of its work; a few nice steps lower it waits for the window instead.
// (Qt's thread priorities change nothing for ordinary threads on Linux, and its idle class would
// starve the preview while other programs run.)
void yieldToWindow()
{
    constexpr int kNiceSteps = 5;
    // Per thread, because the pool may reuse its one worker for many jobs; later jobs on that
    // thread skip the system calls.
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    const pid_t thread = gettid();
    // getpriority can return -1 as a real nice value, so an errno cleared beforehand is the only
    // sign of failure; on failure the priority is left alone.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    // 19 is the weakest nice value, so the sum is capped there. For example, a thread at 0 goes to
    // 5, and one at 17 stops at 19.
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(thread), std::min(nice + kNiceSteps, 19));
}

} // namespace

// m_sliders and m_initial are filled in the order of rows, so Value(i), Slider(i) and Reset all
// refer to the i-th TRow given here.
TFilterDialog::TFilterDialog(QWidget *parent, const std::vector<TRow> &rows)
    : QDialog(parent), TLocalizerForm(this), panAlt(makePreview(this, "panAlt")),
      panNeu(makePreview(this, "panNeu")), ProgressBar1(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Bildnachbearbeitung"));
    // One worker, so at most one preview is computed at a time; a job queued but not yet started
    // is dropped by clear() when a newer one comes.
    m_previewPool.setMaxThreadCount(1);

    auto *previews = new QHBoxLayout;
    previews->addWidget(panAlt);
    previews->addWidget(panNeu);

    auto *grid = new QGridLayout;
    for (const TRow &row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setObjectName(QString::fromLatin1(row.name));
        auto *slider = new TFilterSlider(this);
        // The slider's name is the label's name with its first three characters replaced, so
        // "lblKontrast" becomes "sldKontrast".
        slider->setObjectName(QString::fromLatin1(row.name).replace(0, 3, QStringLiteral("sld")));
        slider->setFixedSize(kSliderSize);
        slider->SetSliderMode(row.mode);
        slider->SetPosition(row.initial);
        slider->SetChangeDelay(kChangeDelay);
        label->setBuddy(slider);
        connect(slider, &TFilterSlider::OnChange, this, &TFilterDialog::requestPreview);
        // The row index is the slider count before push_back, so the grid rows follow the order of
        // rows.
        grid->addWidget(label, int(m_sliders.size()), 0);
        grid->addWidget(slider, int(m_sliders.size()), 1);
        m_sliders.push_back(slider);
        m_initial.push_back(row.initial);
    }

    auto *buttons = new QHBoxLayout;
    // Kept so that AddButton, which subclasses call after this constructor, can insert their
    // buttons left of the stretch.
    m_buttons = buttons;

    // AddButton puts this button at index 0; a subclass's button then goes at index 1, still
    // before the stretch added next.
    connect(AddButton("BtnZuruecksetzen", "Zurücksetzen"), &QPushButton::clicked, this, &TFilterDialog::Reset);
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFilterDialog::Apply);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(6);
    // The range 0 to 100 matches the percent that Apply's progress callback writes.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(previews);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFilterDialog::~TFilterDialog()
{
    // Raising the counter makes a running job throw at its next progress call. Queued jobs are
    // dropped, and the wait means no job is still running when the pool and the dialog's members
    // are destroyed.
    ++*m_newestPreview;
    m_previewPool.clear();
    m_previewPool.waitForDone();
}

QPushButton *TFilterDialog::AddButton(const char *name, const char *caption)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    // Without autoDefault a focused extra button does not take over Enter, which stays with OK,
    // the default button.
    button->setAutoDefault(false);
    m_buttons->insertWidget(m_leftButtons++, button);
    return button;
}

void TFilterDialog::SetBitmap(QImage &bitmap, int angle)
{
    // Only a pointer is kept; Apply filters the caller's picture in place through it.
    m_picture = &bitmap;
    panAlt->SetSource(bitmap, angle);
    // The fitted and turned copy from the before pane is both the workers' source and the after
    // pane's first picture. A first preview with the current slider values is then requested at
    // once.
    m_previewSource = panAlt->GetCopy();
    panNeu->SetPicture(panAlt->GetCopy());
    requestPreview();
}

void TFilterDialog::Reset()
{
    for (size_t row = 0; row < m_sliders.size(); ++row)
        m_sliders[row]->SetPosition(m_initial[row]);
}

void TFilterDialog::requestPreview()
{
    // The counter is raised even when there is no source yet, so any job still running from before
    // is overtaken.
    const int request = ++*m_newestPreview;
    if (m_previewSource.isNull())
        return;
    // Drops a job that is still waiting; a running one is stopped through the counter instead.
    m_previewPool.clear();
    // Everything the job needs is captured by value. The shared_ptr keeps the counter alive for
    // the job, and the filter carries the slider values read now on the window thread, so the
    // worker reads no widget.
    m_previewPool.start([this, request, newest = m_newestPreview, source = m_previewSource,
                         filter = CurrentFilter()] {
        yieldToWindow();
        // Checked again after yielding, because a newer request may have come while this job
        // waited.
        if (*newest != request)
            return;
        QImage preview = source.copy();
        try {
            // The progress callback is the point of cancellation: each call compares the counter
            // and throws out of the filter once the request is overtaken.
            filter(preview, [&](int) {
                if (*newest != request)
                    throw TPreviewOvertaken();
            });
        } catch (...) {
            // Overtaken, or the preview could not be filtered: the last one shown stays.
            return;
        }
        // The result goes back through the window's event queue so the pane is only touched on the
        // window thread. showPreview checks the number again, since a newer request may arrive
        // while the call waits in the queue.
        QMetaObject::invokeMethod(
            this, [this, preview, request] { showPreview(preview, request); }, Qt::QueuedConnection);
    });
}

void TFilterDialog::showPreview(const QImage &preview, int request)
{
    if (request != *m_newestPreview)
        return;
    panNeu->SetPicture(preview);
    // repaint draws the pane at once, so the new picture is on the screen before PreviewShown is
    // emitted.
    panNeu->repaint();
    emit PreviewShown();
}

void TFilterDialog::Apply()
{
    // Overtakes every preview job, so the worker stops filtering while the full picture is done on
    // this thread.
    ++*m_newestPreview;
    m_previewPool.clear();
    // Without SetBitmap there is nothing to filter, and the dialog just accepts.
    if (m_picture) {
        BusyCursor busy;
        try {
            CurrentFilter()(*m_picture, [this](int percent) {
                // Repaints only when the percent changes. repaint draws the bar at once because
                // the event loop does not run while the filter works here.
                if (percent == ProgressBar1->value())
                    return;
                ProgressBar1->setValue(percent);
                ProgressBar1->repaint();
            });
        } catch (const EError &error) {
            // The message is kept for Error(), and the dialog closes as cancelled.
            m_error = error.message();
            reject();
            return;
        }
    }
    accept();
}

// Three linear rows start at 0; gamma uses the exponential slider mode and starts at 1.
TDlgFilterHKIG::TDlgFilterHKIG(QWidget *parent)
    : TFilterDialog(parent, {{"lblHelligkeit", "Helligkeit", smLinear, 0},
                             {"lblKontrast", "Kontrast", smLinear, 0},
                             {"lblIntensitaet", "Intensität", smLinear, 0},
                             {"lblGamma", "Gamma", smExpo, 1}})
{
    InitLocalizerForm();
}

TFilterDialog::TFilter TDlgFilterHKIG::CurrentFilter() const
{
    // The values are read here, on the window thread, and copied into the lambda; that is what
    // lets the filter run on the worker.
    const TToneSliders sliders{Value(0), Value(1), Value(2), Value(3)};
    return [sliders](QImage &picture, const TFilterProgressEvent &progress) {
        ApplyTone(picture, sliders, progress);
    };
}

TDlgFilterHSL::TDlgFilterHSL(QWidget *parent)
    : TFilterDialog(parent, {{"lblFarbton", "Farbton", smLinear, 0},
                             {"lblSaettigung", "Sättigung", smLinear, 0},
                             {"lblHelligkeit", "Helligkeit", smLinear, 0}})
{
    InitLocalizerForm();
}

TFilterDialog::TFilter TDlgFilterHSL::CurrentFilter() const
{
    const THSLSliders sliders{Value(0), Value(1), Value(2)};
    return [sliders](QImage &picture, const TFilterProgressEvent &progress) {
        ApplyHSL(picture, sliders, progress);
    };
}

// The tint rows start away from zero, at -80 and -40.
TDlgFilterSWCol::TDlgFilterSWCol(QWidget *parent)
    : TFilterDialog(parent, {{"lblFarbton", "Farbton", smLinear, -80}, {"lblSaettigung", "Sättigung", smLinear, -40}})
{
    connect(AddButton("BtnSchwarzWeiss", "Schwarz/Weiß"), &QPushButton::clicked, this,
            &TDlgFilterSWCol::BlackAndWhite);
    InitLocalizerForm();
}

void TDlgFilterSWCol::BlackAndWhite()
{
    // Sets the second row (Sättigung) to the linear mode's lowest value; the hue row is left where
    // it is.
    Slider(1)->SetPosition(SliderMinimum(smLinear));
}

TFilterDialog::TFilter TDlgFilterSWCol::CurrentFilter() const
{
    const TTintSliders sliders{Value(0), Value(1)};
    return [sliders](QImage &picture, const TFilterProgressEvent &progress) {
        ApplyTint(picture, sliders, progress);
    };
}
