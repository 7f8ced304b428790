#pragma once

#include "filters/PictureFilter.h"
#include "workspace/common/LocalizerForm.h"
#include "workspace/filterdialogs/FilterSlider.h"

#include <QDialog>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class TFilterPic;

// The three dialogs in which the user sets a picture filter while watching it work: the picture
// as it is on the left, filtered on the right, one slider per setting below.
//
// The preview is filtered at its shown size on a worker thread, so the window keeps following the
// sliders; a newer setting cancels the computation of an older one, and only the newest result is
// shown. OK filters the full picture once, on the user-interface thread, with the progress bar
// and the busy cursor; the dialog is then closed and the picture given to SetBitmap holds the
// result. A failure while filtering closes the dialog as cancelled with Error() saying why, and
// leaves the picture as it was.
class TFilterDialog : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    ~TFilterDialog() override;

    // The picture to filter (the caller's; it must outlive the dialog) and how the frame turns it.
    void SetBitmap(QImage &bitmap, int angle);

    int SliderCount() const { return int(m_sliders.size()); }
    TFilterSlider *Slider(int row) const { return m_sliders[size_t(row)]; }
    TFilterPic *Before() const { return panAlt; }
    TFilterPic *After() const { return panNeu; }
    // Every slider back to its initial value.
    void Reset();
    // OK: filters the picture and closes the dialog.
    void Apply();
    QString Error() const { return m_error; }

signals:
    // The newest preview is on the screen.
    void PreviewShown();

protected:
    struct TRow {
        const char *name;    // object name of the label ("lbl..."; the slider's is "sld...")
        const char *caption; // the German caption
        TSliderMode mode;
        float initial;
    };
    using TFilter = std::function<void(QImage &picture, const TFilterProgressEvent &progress)>;

    TFilterDialog(QWidget *parent, const std::vector<TRow> &rows);
    // The filter with the sliders' current values, safe to run on another thread.
    virtual TFilter CurrentFilter() const = 0;
    float Value(int row) const { return m_sliders[size_t(row)]->Position(); }
    QPushButton *AddButton(const char *name, const char *caption);

private:
    void requestPreview();
    void showPreview(const QImage &preview, int request);

    TFilterPic *panAlt;
    TFilterPic *panNeu;
    QProgressBar *ProgressBar1;
    std::vector<TFilterSlider *> m_sliders;
    std::vector<float> m_initial;
    QHBoxLayout *m_buttons = nullptr;
    int m_leftButtons = 0; // buttons before the stretch
    QImage *m_picture = nullptr;
    QImage m_previewSource;
    QString m_error;
    // The number of the newest preview request; workers give up on older ones.
    std::shared_ptr<std::atomic<int>> m_newestPreview = std::make_shared<std::atomic<int>>(0);
    QThreadPool m_previewPool;
};

// Brightness, contrast, intensity and gamma.
class TDlgFilterHKIG : public TFilterDialog
{
    Q_OBJECT

public:
    explicit TDlgFilterHKIG(QWidget *parent = nullptr);

protected:
    TFilter CurrentFilter() const override;
};

// Hue, saturation and lightness.
class TDlgFilterHSL : public TFilterDialog
{
    Q_OBJECT

public:
    explicit TDlgFilterHSL(QWidget *parent = nullptr);

protected:
    TFilter CurrentFilter() const override;
};

// Black and white with a tint; "Schwarz/Weiß" takes the tint away.
class TDlgFilterSWCol : public TFilterDialog
{
    Q_OBJECT

public:
    explicit TDlgFilterSWCol(QWidget *parent = nullptr);
    void BlackAndWhite();

protected:
    TFilter CurrentFilter() const override;
};
